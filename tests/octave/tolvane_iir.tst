## Tests of tolvane_iir in GNU Octave, run with: test tolvane_iir.tst (modules on the path).

%!function [y, t] = ref_iir (b, a, lambda, x, t)
%!  ## The warped pole-zero filter written out in m-code, one channel, one rounding per
%!  ## operation. t is the row of taps (tap 0 first). Per sample: the chain q_k over the taps
%!  ## as they stand, w = x/gain - c1*q1 - c2*q2 - ..., the cascade advanced with w, and the
%!  ## weighted sum of the new taps with k ascending.
%!  order = max (numel (b), numel (a)) - 1;
%!  na = numel (a) - 1;
%!  gain = a(1);
%!  g = 1;
%!  for k = 1:na
%!    g = g * -lambda;
%!    gain = gain + a(k+1) * g;
%!  endfor
%!  c = zeros (1, na);
%!  for k = 1:na
%!    c(k) = a(k+1) / gain;
%!  endfor
%!  y = zeros (size (x));
%!  for i = 1:numel (x)
%!    w = x(i) / gain;
%!    for k = 1:na
%!      if (k == 1)
%!        q = lambda * t(2) + t(1);
%!      else
%!        q = (lambda * t(k+1) + t(k)) - lambda * q;
%!      endif
%!      w = w - c(k) * q;
%!    endfor
%!    u = w;
%!    for j = 1:order
%!      v = (lambda * t(j+1) + t(j)) - lambda * u;
%!      t(j) = u;
%!      u = v;
%!    endfor
%!    t(order+1) = u;
%!    if (! isempty (b))
%!      acc = b(1) * t(1);
%!      for k = 2:numel (b)
%!        acc = acc + b(k) * t(k);
%!      endfor
%!      y(i) = acc;
%!    endif
%!  endfor
%!endfunction

%!function a = stable_a (order, rmax, a0, rmin)
%!  ## a0 times a polynomial in z^-1 whose roots have radii from rmin to rmax: conjugate pairs
%!  ## with their angles spread over (0, pi), and for an odd order one real root.
%!  if (nargin < 4)
%!    rmin = rmax / 2;
%!  endif
%!  m = floor (order / 2);
%!  r = rmin + (rmax - rmin) * rand (1, m);
%!  th = pi * ((1:m) - 0.8 * rand (1, m)) / (m + 0.2);
%!  p = [r .* exp(1i * th), r .* exp(-1i * th)];
%!  if (mod (order, 2))
%!    p(end+1) = rmax * (2 * rand () - 1);
%!  endif
%!  a = a0 * real (poly (p));
%!endfunction

%!function assert_bits (got, want, label)
%!  ## Equal size and bits; any NaN matches any NaN.
%!  if (! isequal (size (got), size (want)) || ! isa (got, "double"))
%!    error ("%s: got %s %s, want %s double", label, mat2str (size (got)), class (got), mat2str (size (want)));
%!  endif
%!  same = typecast (got(:), "uint64") == typecast (want(:), "uint64") | (isnan (got(:)) & isnan (want(:)));
%!  k = find (! same, 1);
%!  if (! isempty (k))
%!    error ("%s: element %d: got %.17g (%s), want %.17g (%s)", label, k, got(k), num2hex (got(k)), want(k), num2hex (want(k)));
%!  endif
%!endfunction

%!function assert_near (got, want, tol, label)
%!  ## Equal size, and every element within tol of want's peak magnitude.
%!  if (! isequal (size (got), size (want)))
%!    error ("%s: got %s, want %s", label, mat2str (size (got)), mat2str (size (want)));
%!  endif
%!  [err, k] = max (abs (got(:) - want(:)));
%!  peak = max (abs (want(:)));
%!  if (! (err <= tol * peak))
%!    error ("%s: element %d: got %.17g, want %.17g: error %.3g of the peak %.3g, more than %.3g", label, k, got(k), want(k), err / peak, peak, tol);
%!  endif
%!endfunction

## Against the m-code filter, bit for bit: every order, both lengths of b against a, empty b,
## lambda of either sign and 0, a(1) not 1, a random start, one sample and many.
%!test
%! rand ("seed", 31); randn ("seed", 31);
%! lengths = [1 7 250];
%! i = 0;
%! for order = [0 1 4 20 33]
%!   shapes = unique ([order+1, order+1; floor((order+1)/2), order+1; ...
%!                     order+1, floor((order+1)/2); 0, order+1], "rows");
%!   shapes = shapes(shapes(:, 2) >= 1, :);
%!   for s = 1:rows (shapes)
%!     for lambda = [0.57 -0.8 0]
%!       i = i + 1;
%!       b = randn (1, shapes(s, 1));
%!       a = stable_a (shapes(s, 2) - 1, 0.9, 0.5 + rand ());
%!       x = randn (lengths(mod (i, 3) + 1), 1);
%!       zi = randn (1, order + 1);
%!       label = sprintf ("%d b, %d a, lambda %g, %d samples", numel (b), numel (a), lambda, numel (x));
%!       [want_y, want_zf] = ref_iir (b, a, lambda, x, zi);
%!       [y, zf] = tolvane_iir (b, a, lambda, x, zi);
%!       assert_bits (y, want_y, label);
%!       assert_bits (zf, want_zf, ["zf, " label]);
%!       if (isempty (b))
%!         assert_bits (y, zeros (size (x)), ["y of empty b, " label]);
%!       endif
%!     endfor
%!   endfor
%! endfor

## Against the exact response B(D)/A(D) on the unit circle: the DFT of an impulse response
## long enough to have died out.
%!test
%! rand ("seed", 4); randn ("seed", 4);
%! ## order of a, numel (b), lambda, smallest and largest root radius
%! cases = [1  2  0.85 0.9  0.9
%!          2  1 -0.85 0.9  0.9
%!          6  7  0.3  0.45 0.9
%!          9  4 -0.6  0.4  0.85
%!          16 17 0.85 0.9  0.9
%!          20 25 -0.5 0.45 0.9
%!          24 25 0.76 0.9  0.9
%!          24 25 0.76 0.45 0.9
%!          24 13 -0.85 0.9 0.9
%!          24 25 0.85 0.85 0.9];
%! len = 2^16;
%! z1 = exp (-2i * pi * (0:len-1)' / len);
%! for i = 1:rows (cases)
%!   a = stable_a (cases(i, 1), cases(i, 5), 0.5 + 2 * rand (), cases(i, 4));
%!   b = randn (1, cases(i, 2));
%!   lambda = cases(i, 3);
%!   label = sprintf ("order %d, %d b, lambda %g, radii %g to %g", cases(i, 1), numel (b), lambda, cases(i, 4:5));
%!   h = tolvane_iir (b, a, lambda, [1; zeros(len - 1, 1)]);
%!   D = (z1 - lambda) ./ (1 - lambda * z1);
%!   H = polyval (fliplr (b), D) ./ polyval (fliplr (a), D);
%!   peak = max (abs (H));
%!   tail = max (abs (h(end - 999:end)));
%!   assert (tail < 1e-13 * peak, "%s: the impulse response has not died out: %.3g", label, tail / peak);
%!   assert_near (fft (h), H, 1e-10, label);
%! endfor

## Blocks of uneven length, each passing zf to the next, give one call's bits.
%!test
%! rand ("seed", 9); randn ("seed", 9);
%! b = randn (1, 10); a = stable_a (7, 0.9, 1.7); zi = randn (1, 10);
%! x = randn (1, 3000);
%! [want_y, want_zf] = ref_iir (b, a, -0.6, x, zi);
%! [y_all, zf_all] = tolvane_iir (b, a, -0.6, x, zi);
%! assert_bits (y_all, want_y, "one call");
%! assert_bits (zf_all, want_zf, "zf of one call");
%! y = []; zf = zi;
%! for edges = {1:1, 2:100, 101:100, 101:2047, 2048:2048, 2049:3000}
%!   [yb, zf] = tolvane_iir (b, a, -0.6, x(edges{1}), zf);
%!   y = [y, yb];
%! endfor
%! assert_bits (y, y_all, "blocks");
%! assert_bits (zf, zf_all, "carried zf");

## A matrix is one channel a column, each with the bits of its own call, whatever lanes the
## channels fill; a NaN in one channel stays there.
%!test
%! rand ("seed", 12); randn ("seed", 12);
%! ## channels, samples, numel (b), numel (a), lambda
%! cases = [2 50 5 3 0.5
%!          3 40 1 9 -0.7
%!          5 300 6 6 0.57
%!          9 20 12 4 0.9
%!          17 30 3 21 -0.3];
%! for i = 1:rows (cases)
%!   C = cases(i, 1); n = cases(i, 2); lambda = cases(i, 5);
%!   b = randn (1, cases(i, 3)); a = stable_a (cases(i, 4) - 1, 0.9, 0.8);
%!   order = max (numel (b), numel (a)) - 1;
%!   X = randn (n, C); Zi = randn (order + 1, C);
%!   X(7, ceil (C / 2)) = NaN;
%!   X0 = X; Zi0 = Zi;
%!   label = sprintf ("%d channels, %d b, %d a", C, numel (b), numel (a));
%!   [Y, ZF] = tolvane_iir (b, a, lambda, X, Zi);
%!   [Y0, ZF0] = tolvane_iir (b, a, lambda, X, []);
%!   assert_bits (X, X0, ["x untouched, " label]);
%!   assert_bits (Zi, Zi0, ["zi untouched, " label]);
%!   assert (size (Y), [n C]); assert (size (ZF), [order+1 C]);
%!   for c = 1:C
%!     [yc, zc] = tolvane_iir (b, a, lambda, X(:, c), Zi(:, c));
%!     [want_y, want_zf] = ref_iir (b, a, lambda, X(:, c), Zi(:, c).');
%!     assert_bits (yc, want_y, sprintf ("own call, channel %d, %s", c, label));
%!     assert_bits (zc, want_zf, sprintf ("own call zf, channel %d, %s", c, label));
%!     assert_bits (Y(:, c), yc, sprintf ("channel %d, %s", c, label));
%!     assert_bits (ZF(:, c), zc.', sprintf ("zf of channel %d, %s", c, label));
%!     [want_y, want_zf] = ref_iir (b, a, lambda, X(:, c), zeros (1, order + 1));
%!     assert_bits (Y0(:, c), want_y, sprintf ("from rest, channel %d, %s", c, label));
%!     assert_bits (ZF0(:, c), want_zf.', sprintf ("zf from rest, channel %d, %s", c, label));
%!   endfor
%! endfor

## One channel: a row or a column x, zi as a row, a column, [] or any array whose first 6
## elements are zi (as tolvane reads its state), and empty x.
%!test
%! rand ("seed", 13); randn ("seed", 13);
%! b = randn (1, 4); a = stable_a (5, 0.9, 2);
%! x = randn (1, 60); zi = randn (1, 6);
%! [want_y, want_zf] = ref_iir (b, a, 0.4, x, zi);
%! [want_y0, want_zf0] = ref_iir (b, a, 0.4, x, zeros (1, 6));
%! ## x, zi (or "none"), y, zf
%! cases = {x,   zi,   want_y,   want_zf,  "row x, row zi"
%!          x.', zi,   want_y.', want_zf,  "column x, row zi"
%!          x,   zi.', want_y,   want_zf,  "row x, column zi"
%!          x.', zi.', want_y.', want_zf,  "column x, column zi"
%!          x,   [zi 9 -9], want_y, want_zf, "zi two longer"
%!          x.', reshape([zi zi], 6, 2), want_y.', want_zf, "zi in the first column of a 6 x 2"
%!          x,   reshape(zi, 2, 3), want_y, want_zf, "zi as a 2 x 3 matrix"
%!          x,   reshape(zi, 1, 1, 6), want_y, want_zf, "zi as a 1 x 1 x 6 array"
%!          x,   [],   want_y0,  want_zf0, "zi []"
%!          x.', "none", want_y0.', want_zf0, "no zi"
%!          [],  zi.', [],       zi,       "[] x"
%!          zeros(1, 0), zi, zeros(1, 0), zi, "1 x 0 x"
%!          zeros(0, 1), [], zeros(0, 1), zeros(1, 6), "0 x 1 x, zi []"
%!          zeros(0, 5), zi.', zeros(0, 5), zi, "0 x 5 x"
%!          zeros(5, 0), "none", zeros(5, 0), zeros(1, 6), "5 x 0 x, no zi"};
%! for i = 1:rows (cases)
%!   if (ischar (cases{i, 2}))
%!     [y, zf] = tolvane_iir (b, a, 0.4, cases{i, 1});
%!   else
%!     [y, zf] = tolvane_iir (b, a, 0.4, cases{i, 1}, cases{i, 2});
%!   endif
%!   assert_bits (y, cases{i, 3}, cases{i, 5});
%!   assert_bits (zf, cases{i, 4}, ["zf, " cases{i, 5}]);
%! endfor

## The taps are tolvane's for the stream w, and y is tolvane_filter's over w: with b = 1 the
## output is w itself.
%!test
%! rand ("seed", 17); randn ("seed", 17);
%! ## numel (b), numel (a), lambda
%! cases = [1 1 0.5
%!          1 2 -0.8
%!          1 7 0.57
%!          1 21 0.3
%!          4 9 -0.45
%!          30 6 0.7
%!          0 5 0.6
%!          12 1 -0.2];
%! for i = 1:rows (cases)
%!   b = randn (1, cases(i, 1)); a = stable_a (cases(i, 2) - 1, 0.9, 0.5 + rand ());
%!   lambda = cases(i, 3);
%!   order = max (numel (b), numel (a)) - 1;
%!   x = randn (400, 1); zi = randn (1, order + 1);
%!   label = sprintf ("%d b, %d a, lambda %g", numel (b), numel (a), lambda);
%!   [w, zw] = tolvane_iir (1, a, lambda, x, zi(1:numel (a)));
%!   assert_bits (zw, tolvane (w, numel (a) - 1, lambda, zi), ["zf for b = 1, " label]);
%!   [y, zf] = tolvane_iir (b, a, lambda, x, zi);
%!   assert_bits (zf, tolvane (w, order, lambda, zi), ["zf, " label]);
%!   if (isempty (b))
%!     assert_bits (y, zeros (400, 1), ["y, " label]);
%!   else
%!     assert_bits (y, tolvane_filter (b, lambda, w, zi(1:numel (b))), ["y, " label]);
%!   endif
%! endfor

## A state that tolvane or tolvane_filter reached continues here.
%!test
%! rand ("seed", 19); randn ("seed", 19);
%! b = randn (1, 9); a = stable_a (12, 0.9, 1.2); x = randn (1, 2000);
%! [y_all, zf_all] = tolvane_iir (b, a, 0.66, x);
%! w = tolvane_iir (1, a, 0.66, x(1:777));
%! [~, s_filter] = tolvane_filter (randn (1, 13), 0.66, w);
%! for s = {tolvane(w, 12, 0.66), s_filter; "tolvane", "tolvane_filter"}
%!   [y, zf] = tolvane_iir (b, a, 0.66, x(778:end), s{1});
%!   assert_bits (y, y_all(778:end), ["y after " s{2}]);
%!   assert_bits (zf, zf_all, ["zf after " s{2}]);
%! endfor

## a = 1 is tolvane_filter: y and state, one channel and a matrix.
%!test
%! rand ("seed", 23); randn ("seed", 23);
%! for nb = [1 2 5 21 34]
%!   for lambda = [0.57 -0.9 0]
%!     b = randn (1, nb);
%!     label = sprintf ("%d b, lambda %g", nb, lambda);
%!     x = randn (1, 300); zi = randn (nb, 1);
%!     [y, zf] = tolvane_iir (b, 1, lambda, x, zi);
%!     [want_y, want_zf] = tolvane_filter (b, lambda, x, zi);
%!     assert_bits (y, want_y, label);
%!     assert_bits (zf, want_zf, ["state, " label]);
%!     X = randn (50, 5); Zi = randn (nb, 5);
%!     [Y, ZF] = tolvane_iir (b, 1, lambda, X, Zi);
%!     [want_Y, want_ZF] = tolvane_filter (b, lambda, X, Zi);
%!     assert_bits (Y, want_Y, ["matrix, " label]);
%!     assert_bits (ZF, want_ZF, ["matrix state, " label]);
%!   endfor
%! endfor

## Analysis by tolvane_filter and resynthesis here, block by block, each side carrying its
## state, give the signal back, and the two states agree.
%!test
%! rand ("seed", 29); randn ("seed", 29);
%! ## order of a, lambda
%! cases = [1 0.9; 12 0.57; 20 -0.4; 24 0.76];
%! x = filter (1, [1 -1.8 0.9], randn (4000, 1));
%! edges = {1:313, 314:1000, 1001:1001, 1002:2999, 3000:4000};
%! for i = 1:rows (cases)
%!   a = stable_a (cases(i, 1), 0.9, 0.5 + rand ());
%!   lambda = cases(i, 2);
%!   label = sprintf ("order %d, lambda %g", cases(i, 1), lambda);
%!   sa = []; ss = []; y = zeros (size (x));
%!   for e = edges
%!     [r, sa] = tolvane_filter (a, lambda, x(e{1}), sa);
%!     [y(e{1}), ss] = tolvane_iir (1, a, lambda, r, ss);
%!   endfor
%!   assert_near (y, x, 1e-9, label);
%!   assert_near (ss, sa, 1e-9, ["state, " label]);
%! endfor

## At lambda = 0 it is filter (b, a, x), to rounding.
%!test
%! rand ("seed", 37); randn ("seed", 37);
%! ## numel (b), numel (a), a(1)
%! cases = [1 1 3; 3 2 1; 2 6 0.4; 9 9 -1.5; 15 4 1; 0 3 2];
%! for i = 1:rows (cases)
%!   b = randn (1, cases(i, 1)); a = stable_a (cases(i, 2) - 1, 0.9, cases(i, 3));
%!   label = sprintf ("%d b, %d a", numel (b), numel (a));
%!   x = randn (500, 3);
%!   if (isempty (b))
%!     want = zeros (size (x));
%!   else
%!     want = filter (b, a, x);
%!   endif
%!   assert_near (tolvane_iir (b, a, 0, x), want, 1e-13, label);
%!   assert_near (tolvane_iir (b, a, 0, x(:, 1).'), want(:, 1).', 1e-13, ["row, " label]);
%! endfor

## NaN and Inf propagate, as the m-code filter has them.
%!test
%! randn ("seed", 41);
%! x = randn (1, 80); zi = randn (1, 5);
%! xn = x; xn(30) = NaN;
%! xi = x; xi(30) = Inf;
%! zn = zi; zn(3) = NaN;
%! ## b, a, lambda, x, zi
%! cases = {1,         [1 -0.5 0.2], 0.5, xn, zi,  "NaN sample"
%!          [1 2 3 4], [2 0.3],      -0.7, xn, zi, "NaN sample, longer b"
%!          1,         [1 -0.5 0.2], 0.5, xi, zi,  "Inf sample"
%!          [1 -1],    [1 0.4 0.1 0.1], 0, xi, zi, "Inf sample, lambda 0"
%!          [1 0.5],   [1 -0.5 0.2 0.1], 0.3, x, zn, "NaN in zi"
%!          1,         [1 NaN],      0.5, x,  zi,  "NaN in a"
%!          [1 Inf],   [1 -0.5],     0.5, x,  zi,  "Inf in b"
%!          1,         [1 -0.5],     NaN, x,  zi,  "NaN lambda"};
%! for i = 1:rows (cases)
%!   [b, a, lambda, xc, z] = cases{i, 1:5};
%!   z = z(1:max (numel (b), numel (a)));
%!   [want_y, want_zf] = ref_iir (b, a, lambda, xc, z);
%!   [y, zf] = tolvane_iir (b, a, lambda, xc, z);
%!   assert_bits (y, want_y, cases{i, 6});
%!   assert_bits (zf, want_zf, ["zf, " cases{i, 6}]);
%! endfor
%! y = tolvane_iir (1, [1 -0.5 0.2], 0.5, xn);
%! assert (all (isfinite (y(1:29))) && all (isnan (y(30:end))), "NaN sample: not NaN from sample 30 on");
%! y = tolvane_iir (1, [1 -0.5 0.2], 0.5, xi);
%! assert (all (isfinite (y(1:29))) && y(30) == Inf && all (isnan (y(31:end))), "Inf sample: not Inf, then NaN");

## An unstable filter runs, grows past the largest double, and raises no error.
%!test
%! x = ones (1, 20000);
%! for lambda = [0.5 0 -0.5]
%!   label = sprintf ("lambda %g", lambda);
%!   [y, zf] = tolvane_iir (1, [1 -1.5], lambda, x);
%!   [want_y, want_zf] = ref_iir (1, [1 -1.5], lambda, x, [0 0]);
%!   assert_bits (y, want_y, label);
%!   assert_bits (zf, want_zf, ["zf, " label]);
%!   assert (all (isfinite (y(1:200))) && abs (y(200)) > 1e6 * abs (y(1)), "%s: no growth over the first 200 samples", label);
%!   assert (! isfinite (y(end)), "%s: still finite at the end", label);
%! endfor

## Bad calls: one identifier each
%!error id=tolvane:notEnoughInputs tolvane_iir (1, 1, 0.5)
%!error id=tolvane:tooManyInputs tolvane_iir (1, 1, 0.5, 1, 0, 1)
%!error id=tolvane:tooManyOutputs [p, q, r] = tolvane_iir (1, 1, 0.5, 1)
%!error id=tolvane:bNotRealDouble tolvane_iir ([1 2i], 1, 0.5, 1)
%!error id=tolvane:bNotRealDouble tolvane_iir (sparse ([1 2]), 1, 0.5, 1)
%!error id=tolvane:bNotRealDouble tolvane_iir (single ([1 2]), 1, 0.5, 1)
%!error id=tolvane:bNotRealDouble tolvane_iir (int8 ([1 2]), 1, 0.5, 1)
%!error id=tolvane:bNotRealDouble tolvane_iir ({1 2}, 1, 0.5, 1)
%!error id=tolvane:aNotRealDouble tolvane_iir (1, [1 0.5i], 0.5, 1)
%!error id=tolvane:aNotRealDouble tolvane_iir (1, single (1), 0.5, 1)
%!error id=tolvane:lambdaNotRealScalar tolvane_iir (1, 1, [0.5 0.5], 1)
%!error id=tolvane:lambdaNotRealScalar tolvane_iir (1, 1, 0.5i, 1)
%!error id=tolvane:lambdaNotRealScalar tolvane_iir (1, 1, [], 1)
%!error id=tolvane:xNotRealDouble tolvane_iir (1, 1, 0.5, int16 (1))
%!error id=tolvane:xNotRealDouble tolvane_iir (1, 1, 0.5, sparse (1))
%!error id=tolvane:stateNotRealDouble tolvane_iir ([1 2], 1, 0.5, 1, single ([0 0]))
%!error id=tolvane:bNotVector tolvane_iir (eye (2), 1, 0.5, 1)
%!error id=tolvane:aNotVector tolvane_iir (1, eye (2), 0.5, 1)
%!error id=tolvane:aEmpty tolvane_iir (1, [], 0.5, 1)
%!error id=tolvane:xNotMatrix tolvane_iir (1, 1, 0.5, ones (2, 2, 2))
%!error id=tolvane:stateTooShort tolvane_iir ([1 2], 1, 0.5, [1 2 3], 0)
%!error id=tolvane:stateTooShort tolvane_iir ([1 2], [1 0.5 0.25], 0.5, [1 2 3], zeros (2, 1))
%!error <zi \(input 5\) has 2 elements, but order 2 \(max\(numel\(b\), numel\(a\)\) - 1\) needs 3 \(order \+ 1\), as the zf an earlier call returned has$> tolvane_iir ([1 2], [1 0.5 0.25], 0.5, [1 2 3], zeros (2, 1))
%!error id=tolvane:stateWrongSize tolvane_iir ([1 2], 1, 0.5, ones (3, 2), [0 0])
%!error id=tolvane:stateWrongSize tolvane_iir ([1 2], 1, 0.5, ones (3, 2), zeros (2, 3))
%!error id=tolvane:aFirstZero tolvane_iir (1, [0 1], 0.5, 1)
%!error id=tolvane:aNotCausal tolvane_iir (1, [0.5 1], 0.5, 1)

## A call whose results and work no machine could hold fails at once, before it allocates.
%!error id=tolvane:stateTooLarge tolvane_iir (ones (1e6, 1), 1, 0.5, zeros (2, 1e6))
