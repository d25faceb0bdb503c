## Every example a user may paste runs: each one alone, in a fresh octave-cli that has only the
## built modules and the toolbox folder on Octave's default path.
## What counts as an example:
##  - in a Markdown file, a fenced block opened by a line "```matlab" and closed by "```";
##  - in an m-file, a help line (a comment line before the code) whose text starts
##    "Example:" or "Examples:", and the lines under it indented deeper than it, up to the
##    first line that is not (a bare "%" ends the example).
## Examples are code for MATLAB and Octave alike: a line with Octave-only syntax fails, as does
## an example that raises an error or a warning. A file with no examples fails too, so that a
## change of layout cannot leave nothing tested, and so does an example with no code.
##
## examples_test (modules, toolbox, file...) raises an error naming every failure, with the
## file, the example's first lines and what it printed.
## problems = examples_test (...) returns the failures, one text each, and raises nothing.
function problems = examples_test (modules, toolbox, varargin)
  if (nargin < 3)
    print_usage ();
  endif
  problems = {};
  work = tempname ();
  mkdir (work);
  cleanup = onCleanup (@() remove_folder (work));
  ran = 0;
  for f = 1:numel (varargin)
    file = varargin{f};
    [examples, found] = extract (file);
    problems = [problems, found];
    for e = 1:numel (examples)
      ex = examples(e);
      where = sprintf ("%s:%d", file, ex.line);
      bad = octave_only (ex.code);
      if (! isempty (bad))
        problems{end + 1} = sprintf ("%s: Octave-only syntax (%s) in\n%s", where,
                                     strjoin (bad, "; "), head (ex.code));
        continue;
      endif
      ran += 1;
      [ok, said] = run_example (ex.code, modules, toolbox,
                                fullfile (work, sprintf ("example_%d", ran)));
      if (! ok)
        problems{end + 1} = sprintf ("%s: the example fails:\n%s\nIt printed:\n%s", where,
                                     head (ex.code), indent (said));
      else
        printf ("ok    %s (%d lines)\n", where, numel (ex.code));
      endif
    endfor
  endfor
  if (nargout == 0)
    if (! isempty (problems))
      error ("tolvane:examplesFail", "%d example problem(s):\n%s", numel (problems),
             strjoin (problems, "\n\n"));
    endif
    printf ("examples: %d example(s) in %d file(s) ran\n", ran, numel (varargin));
    clear problems;
  endif
endfunction

## The examples of one file: a struct array with line (where the code starts) and code (a
## cell of lines); and the problems found in the file's layout.
function [examples, problems] = extract (file)
  examples = struct ("line", {}, "code", {});
  problems = {};
  [fid, msg] = fopen (file, "r");
  if (fid < 0)
    problems{end + 1} = sprintf ("%s: cannot be read: %s", file, msg);
    return;
  endif
  text = fread (fid, Inf, "*char").';
  fclose (fid);
  lines = strsplit (strrep (text, "\r", ""), "\n", "collapsedelimiters", false);
  [~, ~, ext] = fileparts (file);
  if (strcmpi (ext, ".md"))
    [examples, problems] = extract_markdown (file, lines);
  elseif (strcmpi (ext, ".m"))
    [examples, problems] = extract_help (file, lines);
  else
    problems{end + 1} = sprintf ("%s: neither Markdown (.md) nor an m-file (.m)", file);
    return;
  endif
  if (isempty (examples) && isempty (problems))
    problems{end + 1} = sprintf ("%s: holds no examples", file);
  endif
endfunction

function [examples, problems] = extract_markdown (file, lines)
  examples = struct ("line", {}, "code", {});
  problems = {};
  start = 0;
  for n = 1:numel (lines)
    line = lines{n};
    if (start == 0 && ! isempty (regexp (line, '^```matlab\s*$', "once")))
      start = n;
    elseif (start > 0 && ! isempty (regexp (line, '^```\s*$', "once")))
      if (n == start + 1)
        problems{end + 1} = sprintf ("%s:%d: an empty ```matlab block", file, start);
      else
        examples(end + 1) = struct ("line", start + 1, "code", {lines(start + 1:n - 1)});
      endif
      start = 0;
    endif
  endfor
  if (start > 0)
    problems{end + 1} = sprintf ("%s:%d: a ```matlab block that is never closed", file, start);
  endif
endfunction

function [examples, problems] = extract_help (file, lines)
  examples = struct ("line", {}, "code", {});
  problems = {};
  ## The help text: the comment lines before the first line of code.
  last = numel (lines);
  for n = 1:numel (lines)
    if (isempty (regexp (lines{n}, '^\s*(%|$)', "once")))
      last = n - 1;
      break;
    endif
  endfor
  n = 1;
  while (n <= last)
    marker = regexp (lines{n}, '^%( *)Examples?:', "tokens", "once");
    at = n;
    n += 1;
    if (isempty (marker))
      continue;
    endif
    depth = numel (marker{1});
    ## The heading may go on over more lines of its own depth; the code is deeper.
    while (n <= last && ! isempty (regexp (lines{n}, sprintf ('^%% {%d}\\S', depth), "once")))
      n += 1;
    endwhile
    first = n;
    while (n <= last && ! isempty (regexp (lines{n}, sprintf ('^%% {%d,}\\S', depth + 1), "once")))
      n += 1;
    endwhile
    if (n == first)
      problems{end + 1} = sprintf ("%s:%d: an example heading with no code indented under it",
                                   file, at);
      continue;
    endif
    code = regexprep (lines(first:n - 1), '^%', "");
    common = min (cellfun (@(s) regexp (s, '\S', "once"), code)) - 1;
    code = cellfun (@(s) s(common + 1:end), code, "uniformoutput", false);
    examples(end + 1) = struct ("line", first, "code", {code});
  endwhile
endfunction

## What in these lines MATLAB would not take, outside strings and comments.
function bad = octave_only (code)
  rules = {
    '#',                                            "# (a comment or a string in MATLAB)"
    '"',                                            "a double-quoted string"
    '!',                                            "! (MATLAB writes ~ and ~=)"
    '\+\+|--|[-+*/^]=',                             "an increment or an assignment operator"
    '\<end(for|if|while|function|switch|_try_catch|_unwind_protect)\>', "an Octave end keyword"
    '\<(unwind_protect|until|do)\>',                "an Octave-only statement"
    '\<(printf|puts|fputs|fdisp|columns|rows)\>',   "an Octave-only function (MATLAB: fprintf, disp, size)"
    '\)\(',                                         "indexing a call's result"
  };
  bad = {};
  for n = 1:numel (code)
    bare = strip_strings_and_comments (code{n});
    for r = 1:rows (rules)
      if (regexp (bare, rules{r, 1}, "once"))
        bad{end + 1} = sprintf ("line %d, %s: %s", n, rules{r, 2}, strtrim (code{n}));
      endif
    endfor
  endfor
endfunction

## The line with its single-quoted strings emptied and its comment cut off. A quote opens a
## string unless it follows what it would transpose (a name, a number, a closing bracket, a
## dot or another quote); a double quote is kept, to be reported, along with what follows it.
function bare = strip_strings_and_comments (line)
  bare = "";
  k = 1;
  while (k <= numel (line))
    c = line(k);
    if (c == "%")
      break;
    elseif (c == "'" && (k == 1 || ! any (line(k - 1) == ["a":"z", "A":"Z", "0":"9", "_)]}.'"])))
      close = k + 1;
      while (close <= numel (line))
        if (line(close) == "'" && close < numel (line) && line(close + 1) == "'")
          close += 2;
        elseif (line(close) == "'")
          break;
        else
          close += 1;
        endif
      endwhile
      bare = [bare "''"];
      k = close + 1;
    else
      bare(end + 1) = c;
      k += 1;
    endif
  endwhile
endfunction

## Runs the code as a script in a new octave-cli, in an empty folder of its own, with Octave's
## default path, the modules and the toolbox folder: no startup files, no packages. Fails on
## an error, a warning, or an exit status other than 0.
function [ok, said] = run_example (code, modules, toolbox, dir)
  mkdir (dir);
  script = [dir ".m"];  # a script beside the folder it runs in
  fid = fopen (script, "w");
  fprintf (fid, "%s\n", code{:});
  fclose (fid);
  q = @(s) strrep (s, "'", "''");
  runner = sprintf (["restoredefaultpath (); addpath ('%s', '%s'); cd ('%s'); lastwarn (''); " ...
                     "try, source ('%s'); catch err, fprintf (2, 'error: %%s (%%s)\\n', err.message, err.identifier); " ...
                     "exit (3); end; [msg, id] = lastwarn (); if (! isempty (msg)), " ...
                     "fprintf (2, 'a warning: %%s (%%s)\\n', msg, id); exit (4); end; exit (0);"],
                    q (modules), q (toolbox), q (dir), q (script));
  octave = fullfile (__octave_config_info__ ("bindir"), "octave-cli");
  [status, said] = system (sprintf ("%s --norc --no-history --no-window-system --eval %s 2>&1",
                                    shell_quote (octave), shell_quote (runner)));
  ok = status == 0;
  if (! ok)
    said = sprintf ("%s(exit status %d)", said, status);
  endif
endfunction

function remove_folder (dir)
  confirm_recursive_rmdir (false, "local");
  rmdir (dir, "s");
endfunction

function s = shell_quote (s)
  s = ["'" strrep(s, "'", "'\\''") "'"];
endfunction

## The first lines of an example, indented, for a failure's report.
function s = head (code)
  shown = code(1:min (end, 6));
  if (numel (code) > numel (shown))
    shown{end + 1} = sprintf ("... (%d lines in all)", numel (code));
  endif
  s = indent (strjoin (shown, "\n"));
endfunction

function s = indent (s)
  s = strjoin (strcat ({"    "}, strsplit (strtrim (s), "\n", "collapsedelimiters", false)), "\n");
endfunction
