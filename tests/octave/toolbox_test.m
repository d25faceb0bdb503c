## The toolbox folder as a user meets it: help beside the built module, a clear error when
## the module is missing, and build_tolvane compiling a working module in both APIs, into a
## folder of its own, with the help file copied beside it.
## Usage: octave-cli --eval "toolbox_test ('<source dir>', '<build dir>', <part>)"
## Each part builds once, so that the three can run side by side: 1, the separate API from
## another folder; 2, the interleaved one; 3, the default from the toolbox folder, and that
## build again behind the toolbox's help file.
function toolbox_test (source, build, part)
  toolbox = fullfile (source, "tolvane");
  elsewhere = tempdir ();
  start = pwd ();
  back = onCleanup (@() cd (start));

  ## Without the module, the help file answers the call with tolvane:notBuilt.
  addpath (toolbox);
  try
    tolvane (1, 1, 0.5);
    error ("tolvane without its module did not fail");
  catch err
    assert (err.identifier, "tolvane:notBuilt");
    assert (! isempty (strfind (err.message, "build_tolvane")));
  end_try_catch

  ## A choice of paths other than 'native' and 'all' is refused before anything compiles.
  addpath (toolbox);
  try
    build_tolvane ("", tempdir (), "fast");
    error ("build_tolvane took 'fast' for its paths");
  catch err
    assert (err.identifier, "tolvane:badPaths");
    assert (! isempty (strfind (err.message, "not 'fast'")), err.message);
  end_try_catch
  rmpath (toolbox);

  ## With the module beside it, help reads the help file.
  addpath (build);
  text = evalc ("help tolvane");
  assert (! isempty (strfind (text, "STATE = TOLVANE(SIGNAL, ORDER, LAMBDA, STATE0)")));
  assert (! isempty (strfind (text, "tolvane:orderOutOfRange")));
  rmpath (build);
  rmpath (toolbox);

  ## build_tolvane (api, out) from a current folder (or the previous case's out again), then
  ## the call with out on the path, and the toolbox folder before it if so. Where the
  ## toolbox's help file comes first, the call must still reach out's module, and fail as not
  ## built once out leaves the path.
  ##      build  api        current folder  toolbox on the path  what "tolvane" names first
  cases = {true,  "R2017b",  elsewhere,      false,               "module"
           true,  "R2018a",  elsewhere,      false,               "module"
           true,  "",        toolbox,        false,               "help"
           false, "",        elsewhere,      true,                "help"};
  parts = {1, 2, [3, 4]};
  cases = cases(parts{part}, :);
  x = sin (0.01 * (1:5000));
  confirm_recursive_rmdir (false, "local");
  out = "";
  for c = 1:rows (cases)
    [build, api, here, toolboxOnPath, first] = cases{c, :};
    name = sprintf ("build_tolvane ('%s', out) in %s%s", api, here,
                    ifelse (toolboxOnPath, ", tolvane/ on the path before out", ""));
    cd (here);
    if (build)
      if (! isempty (out))
        rmdir (out, "s");
      endif
      out = tempname ();
      mkdir (out);
      if (strcmp (here, toolbox))
        build_tolvane (api, out);
      else
        addpath (toolbox);
        build_tolvane (api, out);
        rmpath (toolbox);
      endif
    endif
    assert (exist (fullfile (out, "tolvane.m"), "file") == 2, "%s: no help file in out", name);
    addpath (out);
    if (toolboxOnPath)
      addpath (toolbox);
    endif
    expected = ifelse (strcmp (first, "module"), fullfile (out, "tolvane.mex"),
                       fullfile (toolbox, "tolvane.m"));
    assert (strcmp (which ("tolvane"), expected), "%s: tolvane is %s, not %s", name,
            which ("tolvane"), expected);

    assert (isequal (tolvane ([1 2], 3, 0, [10 20 30 40]), [2 1 10 20]), "%s: a call", name);
    assert (isequal (tolvane (x, 24, 0.6),
                     tolvane (x(2501:end), 24, 0.6, tolvane (x(1:2500), 24, 0.6))),
            "%s: block by block", name);
    try
      tolvane (1, 2.7, 0.5, [1 2]);
      error ("%s: a short state did not fail", name);
    catch err
      assert (strcmp (err.identifier, "tolvane:stateTooShort"), "%s: %s", name, err.message);
    end_try_catch

    ## The m-code functions in out, with the helpers they share in out/private.
    assert (exist (fullfile (out, "private", "kind_of.m"), "file") == 2,
            "%s: no private helpers in out", name);
    try
      tolvane_freqz ({1}, 1, 0.5);
      error ("%s: tolvane_freqz took a cell", name);
    catch err
      assert (strcmp (err.identifier, "tolvane:bNotRealDouble")
              && ! isempty (strfind (err.message, "not a cell array")),
              "%s: tolvane_freqz: %s (%s)", name, err.identifier, err.message);
    end_try_catch

    rmpath (out);
    if (strcmp (first, "help"))
      try
        tolvane (1, 1, 0.5);
        error ("%s: without out on the path the call did not fail", name);
      catch err
        assert (strcmp (err.identifier, "tolvane:notBuilt"), "%s: without out: %s", name,
                err.message);
      end_try_catch
    endif
    if (toolboxOnPath)
      rmpath (toolbox);
    endif
    cd (start);
  endfor
  rmdir (out, "s");
  printf ("toolbox, part %d: help, missing-module error, build_tolvane and the calls all work\n",
          part);
endfunction

function out = ifelse (condition, a, b)
  if (condition)
    out = a;
  else
    out = b;
  endif
endfunction
