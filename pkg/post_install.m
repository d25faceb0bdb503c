## Run by pkg install: puts the help file (with the package's tests) beside the compiled
## module, where Octave looks for a MEX function's help, and takes it out of the
## architecture-independent folder, where it would shadow the module.
function post_install (desc)
  helpfile = fullfile (desc.dir, "tolvane.m");
  found = dir (fullfile (desc.archprefix, "**", "tolvane.mex"));
  if (isempty (found))
    found = dir (fullfile (desc.dir, "**", "tolvane.mex"));
  endif
  if (isempty (found))
    error ("tolvane: the compiled module was not installed");
  endif
  [ok, msg] = movefile (helpfile, fullfile (found(1).folder, "tolvane.m"));
  if (! ok)
    error ("tolvane: could not put the help file beside the module: %s", msg);
  endif
endfunction
