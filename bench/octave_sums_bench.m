## What the companions cost in Octave, in one run: tolvane_acorr and tolvane_filter against
## the state-only tolvane call on the same samples (as one signal), and against the route a
## user has without them, the filter() cascade keeping every tap and then T * b and T' * x.
## ns per sample, best of 7. "y floor" is bench/fill_floor.cpp writing y's samples once,
## compiled here beside tolvane's module when it is missing or older than its source.
## Run from the project folder: octave-cli --eval "addpath('build'); source('bench/octave_sums_bench.m')"
1;
addpath (fileparts (mfilename ("fullpath")));
fill_floor_module ("octave_sums_bench");
randn ("seed", 1);
lambda = 0.57;
reps = 7;
best = @(f) min(arrayfun(@(k) timeit_once(f), 1:reps));
function t = timeit_once(f)
  tic; f(); t = toc;
end
function user_route(x, order, lambda, b)
  T = zeros(numel(x), order + 1); T(:, 1) = x; y = x;
  for k = 1:order
    y = filter([-lambda 1], [1 -lambda], y); T(:, k + 1) = y;
  endfor
  w = T * b; r = T' * x;
endfunction
printf("%-18s %5s %9s %9s %9s %9s %8s %8s\n", "input", "order", "state", "acorr", "filter", "y floor", "acorr/s", "filt/(s+y)");
for shape = {[2^20 1], [512 200]}
  x = randn(shape{1});
  for order = [8 20 32]
    b = randn(1, order + 1);
    ## The state-only call on the same samples, as one signal.
    ts = best(@() tolvane(x(:), order, lambda));
    ta = best(@() tolvane_acorr(x, order, lambda));
    tf = best(@() tolvane_filter(b, lambda, x));
    ty = best(@() fill_floor(x(:), 1));
    n = numel(x);
    printf("%-18s %5d %9.2f %9.2f %9.2f %9.2f %7.2fx %7.2fx\n", mat2str(shape{1}), order, 1e9*ts/n, 1e9*ta/n, 1e9*tf/n, 1e9*ty/n, ta/ts, tf/(ts+ty));
  endfor
endfor
## The route a user has today, at order 20 on 2^20 samples: the filter cascade keeping every tap.
x = randn(2^20, 1); order = 20; b = randn(order + 1, 1);
tu = best(@() user_route(x, order, lambda, b));
ta = best(@() tolvane_acorr(x, order, lambda));
tf = best(@() tolvane_filter(b, lambda, x));
printf("order 20, 2^20 samples: filter cascade + T*b and T'*x %.1f ms; tolvane_acorr %.1f ms (%.0fx); tolvane_filter %.1f ms (%.0fx)\n", 1e3*tu, 1e3*ta, tu/ta, 1e3*tf, tu/tf);
