% threads_test (dir): calls big enough for the worker threads, in the modules built into dir.
% Every thread count TOLVANE_THREADS gives (unset, 1, 2, 3, 8, and values it ignores) must give
% the same bits as one thread, for every output of the three functions; the modules must
% survive clear tolvane, clear mex and clear all after threaded calls, and be called again;
% the process must then exit cleanly after a threaded call, which CTest checks with a timeout.
function threads_test (dir)
  addpath (dir);
  problems = {};

  setenv ('TOLVANE_THREADS', '1');
  one = run_all ();
  settings = {'', '2', '3', '8', '64', '0', 'lots'};
  for k = 1:numel (settings)
    if isempty (settings{k})
      unsetenv ('TOLVANE_THREADS');
      name = 'unset';
    else
      setenv ('TOLVANE_THREADS', settings{k});
      name = settings{k};
    end
    problems = [problems, compare_all(one, run_all (), ['TOLVANE_THREADS ', name])];
  end

  % Unloaded after threaded calls, through the exit hook, and loaded again by the next call.
  unsetenv ('TOLVANE_THREADS');
  for how = {'clear tolvane tolvane_filter tolvane_acorr', 'clear mex'}
    run_all ();
    eval (how{1});
    problems = [problems, compare_all(one, run_all (), ['after ', how{1}])];
  end
  if ! isempty (problems)
    error ('tolvane:threadsDiffer', 'results differ from one thread''s:\n  %s',
           strjoin (problems, '\n  '));
  end

  % clear all takes this function's variables too: the comparison starts again after it.
  run_all ();
  clear all;
  threaded = run_all ();
  setenv ('TOLVANE_THREADS', '1');
  problems = compare_all (run_all (), threaded, 'after clear all');
  if ! isempty (problems)
    error ('tolvane:threadsDiffer', 'results differ from one thread''s:\n  %s',
           strjoin (problems, '\n  '));
  end
  % The last call is a threaded one; the process's exit follows it.
  unsetenv ('TOLVANE_THREADS');
  run_all ();
  printf ('threads_test: 7 settings of TOLVANE_THREADS and 3 ways of clearing, every output bit-identical to one thread''s\n');
end

% Every output of the three functions on calls of at least 2^18 samples or hundreds of
% sections, from the same numbers each time.
function out = run_all ()
  randn ('state', 20261223);
  x = randn (2^20, 1);
  b = randn (301, 1);
  s0 = randn (1, 513);
  out.state = tolvane (x, 512, 0.5);
  out.stateFrom = tolvane (x(1:2^18), 512, -0.7, s0);
  [out.tapsState, out.taps] = tolvane (x(1:2^15), 300, 0.57);
  [out.y, out.filterState] = tolvane_filter (b, 0.57, x(1:2^18));
  [out.y2, out.filterState2] = tolvane_filter (b, -0.3, reshape (x(1:2^19), 2^18, 2));
  out.r = tolvane_acorr (x(1:2^18), 300, 0.57);
  out.r2 = tolvane_acorr (reshape (x(1:2^19), 2^18, 2), 300, -0.3);
end

% The names of the outputs of `got` that are not bit for bit those of `want`.
function problems = compare_all (want, got, setting)
  problems = {};
  for f = fieldnames (want)'
    a = want.(f{1});
    b = got.(f{1});
    if ! isequal (size (a), size (b)) || ! isequal (typecast (a(:), 'uint64'), typecast (b(:), 'uint64'))
      problems{end + 1} = sprintf ('%s: %s', setting, f{1});
    end
  end
end
