## What tolvane_lpc costs over the warped autocorrelation it starts from: tolvane_lpc against
## tolvane_acorr on the same frames, 1000 frames of 512 samples at order 20 first, the best of
## 21 runs of each, the two taking turns so that a busy machine slows both alike, and the
## ratio (the goal at order 20: at most 1.5). It prints, and asserts nothing about time.
## Run from the project folder: octave-cli --eval "addpath('build'); source('bench/octave_lpc_bench.m')"
1;
function t = once (f)
  tic;
  f ();
  t = toc;
endfunction
randn ("seed", 1);
lambda = 0.57;
reps = 21;
printf ("%-12s %5s %10s %10s %9s\n", "frames", "order", "acorr ms", "lpc ms", "lpc/acorr");
for shape = {[512 1000], [512 200], [320 1000]}
  X = randn (shape{1});
  for order = [20 12 32]
    tolvane_lpc (X, order, lambda);        # the module loaded, the caches warm
    ta = Inf;
    tl = Inf;
    for k = 1:reps
      ta = min (ta, once (@() tolvane_acorr (X, order, lambda)));
      tl = min (tl, once (@() tolvane_lpc (X, order, lambda)));
    endfor
    printf ("%-12s %5d %10.3f %10.3f %8.2fx\n", mat2str (shape{1}), order, 1e3 * ta, 1e3 * tl,
            tl / ta);
  endfor
endfor
