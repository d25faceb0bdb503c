## fill_floor_module (caller): compiles bench/fill_floor.cpp beside tolvane's module where
## fill_floor is missing or older than its source, then checks what it writes. caller names
## the benchmark in its errors.
function fill_floor_module (caller)
  moduleDir = fileparts (which ("tolvane"));
  if (isempty (moduleDir))
    error ("%s: tolvane is not on the path; run addpath ('build') first", caller);
  endif
  fillSource = fullfile (fileparts (mfilename ("fullpath")), "fill_floor.cpp");
  fillModule = fullfile (moduleDir, ["fill_floor." mexext()]);
  [sourceInfo, err] = stat (fillSource);
  if (err)
    error ("%s: %s not found", caller, fillSource);
  endif
  [moduleInfo, err] = stat (fillModule);
  if (err || moduleInfo.mtime < sourceInfo.mtime)
    flags = getenv ("CXXFLAGS");
    setenv ("CXXFLAGS", "-O2 -std=c++17 -Wall -Wextra -Wpedantic -Wshadow");
    unwind_protect
      [out, status] = mkoctfile ("--mex", "-o", fillModule, fillSource);
    unwind_protect_cleanup
      setenv ("CXXFLAGS", flags);
    end_unwind_protect
    if (status != 0)
      error ("%s: mkoctfile failed on %s:\n%s", caller, fillSource, out);
    endif
    rehash ();
  endif
  if (! isequal (fill_floor (zeros (3, 1), 2), [1 1; 2 2; 3 3]))
    error ("%s: fill_floor does not write what it should", caller);
  endif
endfunction
