## examples_test must catch what it claims to. Each case is a small file with examples, run by
## examples_test against the built modules: the good ones must pass, and each faulty one must
## give a problem holding every text its row names (the file's name always among them).
## Usage: examples_faults_test (modules, toolbox)
function examples_faults_test (modules, toolbox)
  help_file = @(body) sprintf ("%%F  A help text.\n%s%%\n%% Not help.\nfunction f\nend\n", body);
  fence = @(code) sprintf ("Some text.\n\n```matlab\n%s\n```\n", code);
  ## name, file name, its text, and the texts a problem must hold ({}: no problem at all); in
## the table a call has no space before its parenthesis, which would split it in two.
  cases = {
    "markdown example", "a.md", fence("s = tolvane(1, 2, 0.5);\nassert(isequal(s, [1 -0.5 0.25]))"), {}
    "help example", "f.m", help_file("%   Example: one call.\n%       tolvane(1, 2, 0.5)\n"), {}
    "help heading over two lines", "f.m", ...
      help_file("%   Examples: the first line of the heading,\n%   and its second.\n%       tolvane(1, 2, 0.5)\n"), {}
    "strings, comments and transposes MATLAB takes", "a.md", ...
      fence("x = 'it''s # no comment, nor \"this\"'; % a comment with # and \"quotes\"\ny = x';\nz = [x' x'];"), {}
    "the companions", "a.md", fence("r = tolvane_acorr(ones(8, 1), 2, 0.5);\ny = tolvane_filter([1 2], 0.5, ones(8, 1));"), {}
    "no fenced matlab block", "a.md", sprintf("Text.\n\n    s = tolvane(1, 2, 0.5)\n\n```sh\nls\n```\n"), ...
      {"a.md: holds no examples"}
    "no example heading", "f.m", help_file("%   For example:\n%       tolvane(1, 2, 0.5)\n"), ...
      {"f.m: holds no examples"}
    "heading with no code", "f.m", help_file("%   Example: one call.\n%\n%   tolvane(1, 2, 0.5)\n"), ...
      {"f.m:2: an example heading with no code"}
    "empty block", "a.md", sprintf("```matlab\n```\n"), {"a.md:1: an empty"}
    "block never closed", "a.md", sprintf("```matlab\ns = 1;\n"), {"a.md:1: a ```matlab block that is never closed"}
    "undefined variable", "f.m", help_file("%   Example: one call.\n%       y = tolvane(x, 2, 0.5);\n%       disp(y)\n"), ...
      {"f.m:3: the example fails", "y = tolvane(x, 2, 0.5);", "disp(y)", "'x' undefined"}
    "a variable from the example before", "a.md", ...
      [fence("x = 1;") fence("assert(x == 1)")], {"a.md:9: the example fails", "'x' undefined"}
    "an error of the module's", "a.md", fence("tolvane(single(1), 2, 0.5)"), ...
      {"a.md:4: the example fails", "tolvane(single(1), 2, 0.5)", "tolvane:signalNotRealDouble"}
    "a function on the test's own path", "a.md", fence("examples_faults_test"), ...
      {"the example fails", "'examples_faults_test' undefined"}
    "code after a blank line", "a.md", fence("x = 1;\n\nassert(x == 2)"), {"a.md:4: the example fails", "assert (x == 2) failed"}
    "a warning", "a.md", fence("warning('my:careful', 'careful now')"), {"a warning: careful now (my:careful)"}
    "Octave's +=", "a.md", fence("x = 1;\nx += 1;"), {"a.md:4: Octave-only syntax", "line 2, an increment or an assignment operator"}
    "Octave's ++", "a.md", fence("x = 1;\nx++;"), {"an increment"}
    "Octave's !=", "a.md", fence("y = 1 != 2;"), {"! (MATLAB writes ~ and ~=)"}
    "Octave's # comment", "a.md", fence("x = 1;  # one"), {"# (a comment or a string in MATLAB)"}
    "a double-quoted string", "a.md", fence("disp(\"one\")"), {"a double-quoted string"}
    "Octave's endfor", "f.m", help_file("%   Example: a loop.\n%       for k = 1:2\n%           disp(k)\n%       endfor\n"), ...
      {"f.m:3: Octave-only syntax", "an Octave end keyword: endfor"}
    "Octave's printf", "a.md", fence("printf('%d\\n', 1)"), {"an Octave-only function"}
    "indexing a call's result", "a.md", fence("x = ones(2)(1);"), {"indexing a call's result"}
  };

  work = tempname ();
  mkdir (work);
  cleanup = onCleanup (@() remove_folder (work));
  failed = {};
  for c = 1:rows (cases)
    [name, file, text, wants] = cases{c, :};
    dir = fullfile (work, sprintf ("case_%d", c));
    mkdir (dir);
    path = fullfile (dir, file);
    fid = fopen (path, "w");
    fputs (fid, text);
    fclose (fid);
    evalc ("problems = examples_test (modules, toolbox, path);");
    if (isempty (wants))
      ok = isempty (problems);
      want = "no problem";
    else
      wants{end + 1} = path;
      ok = any (cellfun (@(p) all (cellfun (@(w) ! isempty (strfind (p, w)), wants)), problems));
      want = ["a problem holding: " strjoin(wants, " | ")];
    endif
    if (ok)
      printf ("ok    %s\n", name);
    else
      got = "(nothing)";
      if (! isempty (problems))
        got = strjoin (problems, "\n--\n");
      endif
      failed{end + 1} = sprintf ("%s: wanted %s; got:\n%s", name, want, got);
    endif
  endfor
  if (! isempty (failed))
    error ("tolvane:examplesCheckMisses", "examples_test misses %d case(s):\n%s",
           numel (failed), strjoin (failed, "\n\n"));
  endif
  printf ("examples check: %d cases, the good ones pass and every faulty one fails as it should\n",
          rows (cases));
endfunction

function remove_folder (dir)
  confirm_recursive_rmdir (false, "local");
  rmdir (dir, "s");
endfunction
