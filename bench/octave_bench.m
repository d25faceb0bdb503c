## What a user gains: tolvane against one filter() call per section, the usual way to run
## a cascade of all-pass sections in Octave, on the same 10 s of 16 kHz noise. Both give the
## state at every tap after the last sample. filter() keeps its own order of operations, so
## bit-for-bit agreement is not promised; the last column shows how far apart they are.
## Run from the project folder: octave-cli --eval "addpath('build'); source('bench/octave_bench.m')"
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
