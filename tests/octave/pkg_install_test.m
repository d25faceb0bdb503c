## Installs the tolvane package tarball into a temporary prefix (never the user's own),
## loads it, reads its help, calls it, runs its tests, and removes the prefix again.
## Usage: octave-cli --eval "pkg_install_test ('build/tolvane-<version>.tar.gz')"
function pkg_install_test (tarball)
  prefix = tempname ();
  mkdir (prefix);
  cleanup = onCleanup (@() remove_prefix (prefix));
  pkg ("prefix", fullfile (prefix, "share"), fullfile (prefix, "lib"));
  pkg ("local_list", fullfile (prefix, "octave_packages"));
  pkg ("global_list", fullfile (prefix, "octave_packages_global"));
  pkg ("install", "-local", "-nodeps", tarball);
  pkg ("load", "tolvane");

  where = which ("tolvane");
  if (! strncmp (where, prefix, numel (prefix)))
    error ("tolvane is not the installed one: %s", where);
  endif
  text = evalc ("help tolvane");
  for want = {"Block by block", "tolvane:stateTooShort", "STATE(1) is the last sample"}
    if (isempty (strfind (text, want{1})))
      error ("help tolvane lacks '%s'", want{1});
    endif
  endfor
  assert (tolvane (1, 3, 0.5), [1 -0.5 0.25 -0.125]);

  here = pwd ();
  cd (prefix);                        # pkg test leaves its log in the current folder
  report = evalc ("pkg ('test', 'tolvane')");
  cd (here);
  printf ("%s", report);
  counts = regexp (report, "PASS\\s+(\\d+)\\s+FAIL\\s+(\\d+)", "tokens", "once");
  if (isempty (counts) || str2double (counts{1}) == 0 || str2double (counts{2}) != 0)
    error ("pkg test tolvane did not pass");
  endif
  pkg ("unload", "tolvane");
  printf ("installed, loaded, helped, called and tested under %s\n", prefix);
endfunction

function remove_prefix (prefix)
  confirm_recursive_rmdir (false, "local");
  rmdir (prefix, "s");
endfunction
