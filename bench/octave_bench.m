## What a user gains, in two tables, from one run on one machine (compare ratios within a run).
## Run from the project folder: octave-cli --eval "addpath('build'); source('bench/octave_bench.m')"
## The folder holding tolvane.mex also receives fill_floor.mex, compiled here from
## bench/fill_floor.cpp whenever it is missing or older than its source.

cpu = "unknown CPU";
fid = fopen ("/proc/cpuinfo", "r");
if (fid >= 0)
  info = fread (fid, Inf, "*char")';
  fclose (fid);
  name = regexp (info, 'model name\s*:\s*([^\n]*)', "tokens", "once");
  if (! isempty (name))
    cpu = strtrim (name{1});
  endif
endif
[err, commit] = system (sprintf ("git -C '%s' log -1 --format=%%h", fileparts (mfilename ("fullpath"))));
if (err)
  commit = "unknown";
endif
printf ("%s, %d cores (%d for this run), GNU Octave %s, %s, commit %s\n\n", cpu,
        nproc ("all"), nproc (), version (), datestr (now (), "yyyy-mm-dd HH:MM"), strtrim (commit));

## Table 1: the state only. tolvane against one filter() call per section, the usual way to run
## a cascade of all-pass sections in Octave, on the same 10 s of 16 kHz noise. Both give the
## state at every tap after the last sample. filter() keeps its own order of operations, so
## bit-for-bit agreement is not promised; the last column shows how far apart they are.
randn ("seed", 1);
x = randn (1, 160000);
lambda = 0.57;
b = [-lambda 1];    # H(z) = (z^-1 - lambda) / (1 - lambda z^-1)
a = [1 -lambda];
reps = 5;
printf ("%6s %12s %12s %9s %12s\n", "order", "filter (s)", "tolvane (s)", "speed-up", "max |diff|");
for order = [1 8 20 32 64 128]
  tf = Inf;
  tt = Inf;
  for r = 1:reps
    tic;
    y = x;
    byFilter = zeros (1, order + 1);
    byFilter(1) = x(end);
    for k = 1:order
      y = filter (b, a, y);
      byFilter(k + 1) = y(end);
    endfor
    tf = min (tf, toc);
    tic;
    byModule = tolvane (x, order, lambda);
    tt = min (tt, toc);
  endfor
  printf ("%6d %12.5f %12.5f %8.1fx %12.2e\n", order, tf, tt, tf / tt, max (abs (byModule - byFilter)));
endfor

## Table 2: every tap after every sample, [state, taps] = tolvane (frame, order, lambda, state).
## 2^20 samples of noise go through as consecutive frames carrying the state, so short frames
## are timed over many calls; ns per sample, the best of reps repetitions, the variants of one
## row taking turns within each repetition.
## - state: the state-only call on the same frames.
## - fill: fill_floor, which only creates the count x (order + 1) matrix and writes each element
##   once. Together with state it is the cost the taps call cannot go below. Both include a
##   call's overhead, so their sum counts it twice: s+f-call takes out fill_floor's own call,
##   timed as fill_floor (frame, 0), which passes the same arguments and creates no element.
## - filter: one filter() per section keeping each section's output in the taps matrix, carrying
##   each section's filter state between frames: what a user writes without the taps output.
## - per-sample: s = tolvane (x(n), order, lambda, s) in an m-code loop, each s stored as a row,
##   over the first loopLength samples, whatever the frame length (timed again in every row).
## - check: the taps against the filter cascade's outputs over every frame, compared as uint64
##   bits (with max |diff| if any differ), and the per-sample loop's rows against the taps of the
##   same samples.
addpath (fileparts (mfilename ("fullpath")));
fill_floor_module ("octave_bench");

total = 2^20;
loopLength = 2000;
randn ("seed", 2);
xs = randn (total, 1);

callTime = Inf;
for r = 1:reps
  tic;
  for f = 1:10000
    fill_floor ();
  endfor
  callTime = min (callTime, toc / 10000);
endfor
printf ("\nEvery tap after every sample: %d samples in frames, lambda = %.2f, ns per sample, best of %d;\n",
        total, lambda, reps);
printf ("an empty MEX call with no arguments costs %.2f us.\n\n", callTime * 1e6);
printf ("%5s %7s %7s %7s %7s %10s %12s %8s %11s %10s %9s  %s\n", "order", "frame", "state",
        "fill", "taps", "taps/(s+f)", "/(s+f-call)", "filter", "filter/taps", "per-sample",
        "ps/taps", "check");
for order = [8 20 64]
  columns = order + 1;
  s0 = zeros (1, columns);
  z0 = zeros (order, 1);

  byCall = zeros (loopLength, columns);
  [~, loopTaps] = tolvane (xs(1:loopLength), order, lambda);

  for frameLength = [512 4096 2^18]
    frames = num2cell (reshape (xs, frameLength, []), 1);
    count = numel (frames);
    best = Inf (1, 6);
    for r = 1:reps
      tic;
      s = s0;
      for n = 1:loopLength
        s = tolvane (xs(n), order, lambda, s);
        byCall(n, :) = s;
      endfor
      best(6) = min (best(6), toc);

      clear taps;
      tic;
      s = s0;
      for f = 1:count
        s = tolvane (frames{f}, order, lambda, s);
      endfor
      best(1) = min (best(1), toc);

      tic;
      for f = 1:count
        taps = fill_floor (frames{f}, columns);
      endfor
      best(2) = min (best(2), toc);
      clear taps;

      tic;
      s = s0;
      for f = 1:count
        [s, taps] = tolvane (frames{f}, order, lambda, s);
      endfor
      best(3) = min (best(3), toc);
      clear taps;

      tic;
      z = z0;
      for f = 1:count
        y = frames{f};
        taps = zeros (frameLength, columns);
        taps(:, 1) = y;
        for k = 1:order
          [y, z(k)] = filter (b, a, y, z(k));
          taps(:, k + 1) = y;
        endfor
      endfor
      best(4) = min (best(4), toc);
      clear taps;

      tic;
      for f = 1:count
        taps = fill_floor (frames{f}, 0);
      endfor
      best(5) = min (best(5), toc);
    endfor
    clear taps;

    same = true;
    worst = 0;
    s = s0;
    z = z0;
    for f = 1:count
      [s, taps] = tolvane (frames{f}, order, lambda, s);
      y = frames{f};
      byFilter = zeros (frameLength, columns);
      byFilter(:, 1) = y;
      for k = 1:order
        [y, z(k)] = filter (b, a, y, z(k));
        byFilter(:, k + 1) = y;
      endfor
      same = same && isequal (typecast (taps(:), "uint64"), typecast (byFilter(:), "uint64"));
      worst = max (worst, max (abs (taps(:) - byFilter(:))));
    endfor
    clear taps byFilter;
    if (same)
      check = "bit-identical";
    else
      check = sprintf ("max |diff| %.2e", worst);
    endif
    if (! isequal (typecast (byCall(:), "uint64"), typecast (loopTaps(:), "uint64")))
      check = [check "; the per-sample loop differs"];
    endif

    ns = best(1:5) / total * 1e9;
    loopNs = best(6) / loopLength * 1e9;
    floorNs = ns(1) + ns(2);
    strictNs = floorNs - ns(5);
    printf ("%5d %7d %7.2f %7.2f %7.2f %9.2fx %11.2fx %8.2f %10.1fx %10.1f %8.0fx  %s\n", order,
            frameLength, ns(1), ns(2), ns(3), ns(3) / floorNs, ns(3) / strictNs, ns(4),
            ns(4) / ns(3), loopNs, loopNs / ns(3), check);
  endfor
endfor
