## Tests of tolvane_prony in GNU Octave, run with: test tolvane_prony.tst (tolvane_filter,
## tolvane_iir, tolvane_warp and tolvane_unwarp on the path). The reference is Prony's method
## written out here, not the signal package's prony.

%!function [b, a] = reference (c, nb, na)
%!  ## Prony's method as its definition reads: a(2:end) the least-squares solution, by
%!  ## backslash on the whole system, of c(n) + a(2) c(n-1) + ... + a(na+1) c(n-na) = 0 for
%!  ## n = nb+2 .. numel(c), c zero before its start; b(n) = a(1) c(n) + ... + a(n) c(1) for
%!  ## n = 1 .. nb+1, summed here term by term.
%!  c = c(:);
%!  N = numel (c);
%!  X = zeros (N - nb - 1, na);
%!  for k = 1:na
%!    lagged = [zeros(k, 1); c(1:N - k)];
%!    X(:, k) = lagged(nb + 2:N);
%!  endfor
%!  a = [1, -(X \ c(nb + 2:N)).'];
%!  b = zeros (1, nb + 1);
%!  for n = 1:nb + 1
%!    for k = 0:min (n - 1, na)
%!      b(n) += a(k + 1) * c(n - k);
%!    endfor
%!  endfor
%!endfunction

%!function e = relerr (got, want)
%!  ## The largest error relative to the reference's largest element.
%!  e = max (abs (got(:) - want(:))) / max (max (abs (want(:))), realmin);
%!endfunction

%!function h = decaying (seed, n, rate)
%!  ## Noise of n samples under an exponential decay: a response no pole-zero filter of low
%!  ## order gives exactly.
%!  randn ("state", seed);
%!  h = randn (n, 1) .* exp (-rate * (0:n - 1)');
%!endfunction

%!test
%! ## The impulse response of a warped pole-zero filter of the fit's orders, decayed below
%! ## rounding, gives the filter back to rounding: b, a and the response.
%! p = @(r) real (poly (r));
%! pairs = @(rho, angles) [rho * exp(1i * angles), rho * exp(-1i * angles)];
%! ##        b                                         a                                          lambda
%! cases = {[1 0.5],                                  p(pairs(0.8, 0.5)),                        0.766
%!          0.7 * p([pairs(0.8, [0.9 2.2]), -0.6]),     p(pairs(0.75, [0.3 1.4 2.6])),             -0.6
%!          p(pairs(0.7, [0.4 1.1 1.9 2.8])),         p(pairs(0.8, [0.2 0.9 1.6 2.4])),          0.85
%!          [0.5 -0.2 0.1 0.3],                       p([pairs(0.8, 0.1:0.6:2.5), 0.5, -0.4]),   0.5
%!          2 * p(pairs(0.85, 0.25:0.5:2.75)),        p(pairs(0.8, [0.7 2])),                    0
%!          1,                                        p(pairs(0.8, [0.4 1.3])),                  0.576
%!          [1 -0.4 0.3 0.2 -0.1 0.05],               1,                                         0.3
%!          [0.2 0.1 -0.3],                           [1 -0.5 0.3],                              0};
%! L = 3000;
%! x = [1; zeros(L - 1, 1)];
%! for c = 1:rows (cases)
%!   [b0, a0, lambda] = cases{c, :};
%!   h = tolvane_iir (b0, a0, lambda, x);
%!   assert (max (abs (h(end - 99:end))) <= 1e-17 * max (abs (h)), "case %d: not decayed", c);
%!   [b, a] = tolvane_prony (h, numel (b0) - 1, numel (a0) - 1, lambda);
%!   e = relerr ([b, a], [b0, a0]);
%!   assert (e <= 1e-12, "case %d: lambda = %g, coefficients off by %g", c, lambda, e);
%!   e = relerr (tolvane_iir (b, a, lambda, x), h);
%!   assert (e <= 5e-14, "case %d: lambda = %g, response off by %g of its peak", c, lambda, e);
%! endfor

%!test
%! ## lambda = 0 is Prony's method on h itself, not padded: the reference on h, which on h
%! ## padded with zeros differs (that the cases can tell); the last case's rows take more
%! ## than one of the fit's blocks.
%! ##        h                              nb   na
%! cases = {decaying(1, 60, 0.05),          3,   4
%!          decaying(2, 60, 0.05),          0,   6
%!          decaying(3, 40, 0.1),           5,   0
%!          decaying(4, 5, 0.1)',           2,   2
%!          decaying(5, 200, 0.02),         10,  10
%!          decaying(6, 31, 0),             8,   22
%!          decaying(14, 5000, 0),          6,   8};
%! for c = 1:rows (cases)
%!   [h, nb, na] = cases{c, :};
%!   [b, a] = tolvane_prony (h, nb, na, 0);
%!   [bw, aw] = reference (h, nb, na);
%!   e = relerr ([b, a], [bw, aw]);
%!   assert (e <= 1e-13, "case %d: off the reference by %g", c, e);
%!   if (na > 0)
%!     [bp, ap] = reference ([h(:); zeros(numel (h), 1)], nb, na);
%!     assert (relerr ([bp, ap], [bw, aw]) > 1e-6, "case %d: padding changes nothing here", c);
%!   endif
%! endfor

%!test
%! ## lambda ~= 0 is Prony's method on the warped sequence, all of it: the reference on
%! ## tolvane_warp's sequence taken far past where it decayed, which cut at numel(h) samples
%! ## differs (that the cases can tell); the last case's rows take more than one of the fit's
%! ## blocks.
%! ##        h                              nb   na   lambda
%! cases = {decaying(7, 40, 0.05),          4,   4,   0.9
%!          decaying(8, 300, 0.01),         6,   8,   0.766
%!          decaying(9, 25, 0),             2,   3,   -0.6
%!          decaying(10, 80, 0.03),         0,   10,  0.576
%!          decaying(11, 12, 0),            3,   0,   0.5
%!          decaying(12, 3, 0),             1,   1,   -0.95
%!          decaying(15, 1000, 0.004),      5,   7,   0.766};
%! for c = 1:rows (cases)
%!   [h, nb, na, lambda] = cases{c, :};
%!   [b, a] = tolvane_prony (h, nb, na, lambda);
%!   long = 4 * ceil (numel (h) * (1 + abs (lambda)) / (1 - abs (lambda))) + 2000;
%!   w = tolvane_warp (h, lambda, long);
%!   assert (max (abs (w(end - 99:end))) <= 1e-20 * max (abs (w)), "case %d: not decayed", c);
%!   [bw, aw] = reference (w, nb, na);
%!   e = relerr ([b, a], [bw, aw]);
%!   assert (e <= 1e-13, "case %d: lambda = %g, off the reference by %g", c, lambda, e);
%!   [bs, as] = reference (w(1:numel (h)), nb, na);
%!   if (na > 0)
%!     assert (relerr ([bs, as], [bw, aw]) > 1e-6, "case %d: the cut changes nothing here", c);
%!   endif
%! endfor

%!test
%! ## The outputs' shapes and a(1) = 1 exactly; h as a row or a column gives the bits of its
%! ## column, and orders and lambda of any numeric class, sparse too, those of their doubles;
%! ## a = 1 leaves b the warped sequence itself; h of zeros fits b = 0, a = [1 0 ... 0].
%! h = decaying (13, 50, 0.05);
%! ##        nb   na   lambda
%! cases = {3,   4,   0.7
%!          0,   2,   -0.3
%!          5,   0,   0.5
%!          0,   0,   0.2
%!          2,   6,   0};
%! for c = 1:rows (cases)
%!   [nb, na, lambda] = cases{c, :};
%!   [b, a] = tolvane_prony (h, nb, na, lambda);
%!   assert (isequal (size (b), [1, nb + 1]) && isequal (size (a), [1, na + 1]),
%!           "case %d: sizes %s and %s", c, mat2str (size (b)), mat2str (size (a)));
%!   assert (a(1) == 1, "case %d: a(1) = %.17g", c, a(1));
%!   [br, ar] = tolvane_prony (h', nb, na, lambda);
%!   assert (isequal (br, b) && isequal (ar, a), "case %d: a row fits otherwise", c);
%!   if (na == 0)
%!     assert (isequal (b, tolvane_warp (h', lambda, nb + 1)), "case %d: b is not c", c);
%!   endif
%! endfor
%! k = [3 -1 4 1 -5 9 2 -6];
%! s = [0.5 0.25 -1 2 0.125 -0.75 1.5];
%! assert (isequal (nthargout (1:2, @tolvane_prony, s, 1, 2, single (0.5)),
%!                  nthargout (1:2, @tolvane_prony, s, 1, 2, 0.5)));
%! assert (isequal (nthargout (1:2, @tolvane_prony, k, 2, 3, sparse (0.6)),
%!                  nthargout (1:2, @tolvane_prony, k, 2, 3, 0.6)));
%! assert (isequal (nthargout (1:2, @tolvane_prony, h, int8 (3), uint16 (4), 0.7),
%!                  nthargout (1:2, @tolvane_prony, h, 3, 4, 0.7)));
%! for lambda = [0 0.6]
%!   [b, a] = tolvane_prony (zeros (30, 1), 3, 4, lambda);
%!   assert (isequal (b, zeros (1, 4)) && isequal (a, [1 0 0 0 0]), "lambda %g: zeros", lambda);
%! endfor

%!test
%! ## The stability check the help gives: the warped filter's poles in z are
%! ## (s + lambda)/(1 + lambda s) for s = roots (a), the roots of tolvane_unwarp's az, and its
%! ## impulse response decays exactly when every |s| < 1.
%! ##        s                                               lambda
%! cases = {[0.9 * exp(0.3i), 0.9 * exp(-0.3i), 0.5],        0.766
%!          [0.95 * exp(2i), 0.95 * exp(-2i)],               -0.6
%!          [1.05 * exp(0.8i), 1.05 * exp(-0.8i), -0.3],     0.576
%!          [0.7, -0.8, 1.02],                               0.9
%!          [0.8i, -0.8i, 0.6 * exp(1i), 0.6 * exp(-1i)],     0.5};
%! x = [1; zeros(5999, 1)];
%! for c = 1:rows (cases)
%!   [s, lambda] = cases{c, :};
%!   a = real (poly (s));
%!   [~, az] = tolvane_unwarp (1, a, lambda);
%!   poles = sort (roots (az));
%!   want = sort ((s(:) + lambda) ./ (1 + lambda * s(:)));
%!   assert (max (abs (poles - want)) <= 1e-10, "case %d: poles off by %g", c,
%!           max (abs (poles - want)));
%!   y = tolvane_iir (1, a, lambda, x);
%!   decays = max (abs (y(end - 99:end))) < 1e-6 * max (abs (y(1:100)));
%!   assert (decays == all (abs (roots (a)) < 1), "case %d: decays %d", c, decays);
%!   assert (all (abs (poles) < 1) == all (abs (s) < 1), "case %d: the map moved a pole across", c);
%! endfor

%!error <needs h, nb, na and lambda> tolvane_prony (ones (9, 1), 2, 2)
%!error <h \(input 1\) must be a vector, one impulse response, not a 3 x 3 double array> tolvane_prony (ones (3), 1, 1, 0.5)
%!error <h \(input 1\) must hold at least nb \+ na \+ 1 = 6 samples, for as many equations as a has unknowns; it holds 5> tolvane_prony (ones (5, 1), 2, 3, 0.5)
%!error <nb \(input 2\) must be a nonnegative integer scalar, not 1.5> tolvane_prony (ones (9, 1), 1.5, 2, 0.5)
%!error <na \(input 3\) must be a nonnegative integer scalar, not -1> tolvane_prony (ones (9, 1), 1, -1, 0.5)
%!error <lambda \(input 4\) must lie strictly between -1 and 1, where the warped sequence of h decays, not 1> tolvane_prony (ones (9, 1), 1, 1, 1)
%!error <h \(input 1\) must be finite, but h\(2\) is NaN> tolvane_prony ([1 NaN 2 3], 1, 1, 0.5)
%!error <h \(input 1\) must be a real, full double vector, not an int16 array; convert with double\(\); usage: \[b, a\] = tolvane_prony\(h, nb, na, lambda\)$> tolvane_prony (int16 ([3 -1 4 1]), 1, 1, 0.5)
%!error <h \(input 1\) must be a real, full double vector, not a sparse double array; convert with full\(\); usage:> tolvane_prony (sparse ([3 -1 4 1]), 1, 1, 0.5)
%!error <h \(input 1\) must be a real, full double vector, not a complex double array; usage:> tolvane_prony ([3 -1 4 1i], 1, 1, 0.5)

%!test
%! ## Each bad call raises its identifier.
%! h = ones (9, 1);
%! ##       inputs                          identifier
%! cases = {{},                              "notEnoughInputs"
%!          {h, 1, 1},                       "notEnoughInputs"
%!          {h, 1, 1, 0.5, 1},               "tooManyInputs"
%!          {"abcdefghi", 1, 1, 0.5},        "hNotRealDouble"
%!          {h + 1i, 1, 1, 0.5},             "hNotRealDouble"
%!          {true(9, 1), 1, 1, 0.5},         "hNotRealDouble"
%!          {num2cell(h), 1, 1, 0.5},        "hNotRealDouble"
%!          {int16(h), 1, 1, 0.5},           "hNotRealDouble"
%!          {single(h), 1, 1, 0.5},          "hNotRealDouble"
%!          {sparse(h), 1, 1, 0.5},          "hNotRealDouble"
%!          {single([]), 0, 0, 0.5},         "hNotRealDouble"
%!          {[], 0, 0, 0.5},                 "hEmpty"
%!          {zeros(0, 3), 0, 0, 0.5},        "hEmpty"
%!          {ones(3), 1, 1, 0.5},            "hNotVector"
%!          {ones(1, 3, 3), 1, 1, 0.5},      "hNotVector"
%!          {[h; NaN], 1, 1, 0.5},           "hNotFinite"
%!          {[Inf; h], 1, 1, 0.5},           "hNotFinite"
%!          {[h; -Inf], 1, 1, 0},            "hNotFinite"
%!          {h, -1, 1, 0.5},                 "nbNotNonnegativeInteger"
%!          {h, 1.5, 1, 0.5},                "nbNotNonnegativeInteger"
%!          {h, [], 1, 0.5},                 "nbNotNonnegativeInteger"
%!          {h, [1 2], 1, 0.5},              "nbNotNonnegativeInteger"
%!          {h, NaN, 1, 0.5},                "nbNotNonnegativeInteger"
%!          {h, Inf, 1, 0.5},                "nbNotNonnegativeInteger"
%!          {h, 1i, 1, 0.5},                 "nbNotNonnegativeInteger"
%!          {h, "2", 1, 0.5},                "nbNotNonnegativeInteger"
%!          {h, true, 1, 0.5},               "nbNotNonnegativeInteger"
%!          {h, 1, -2, 0.5},                 "naNotNonnegativeInteger"
%!          {h, 1, 0.5, 0.5},                "naNotNonnegativeInteger"
%!          {h, 1, {2}, 0.5},                "naNotNonnegativeInteger"
%!          {h, 1, -Inf, 0.5},               "naNotNonnegativeInteger"
%!          {h, 1, 1, []},                   "lambdaNotRealScalar"
%!          {h, 1, 1, [0.5 0.6]},            "lambdaNotRealScalar"
%!          {h, 1, 1, 0.5i},                 "lambdaNotRealScalar"
%!          {h, 1, 1, "l"},                  "lambdaNotRealScalar"
%!          {h, 1, 1, true},                 "lambdaNotRealScalar"
%!          {h, 1, 1, 1},                    "lambdaOutOfRange"
%!          {h, 1, 1, -1},                   "lambdaOutOfRange"
%!          {h, 1, 1, 1.5},                  "lambdaOutOfRange"
%!          {h, 1, 1, NaN},                  "lambdaOutOfRange"
%!          {h, 1, 1, -Inf},                 "lambdaOutOfRange"
%!          {h, 5, 4, 0.5},                  "hTooShort"
%!          {h, 0, 9, 0},                    "hTooShort"
%!          {1, 1, 0, 0.5},                  "hTooShort"};
%! for c = 1:rows (cases)
%!   [inputs, id] = cases{c, :};
%!   try
%!     tolvane_prony (inputs{:});
%!     error ("case %d: no error, %s wanted", c, id);
%!   catch err
%!     assert (strcmp (err.identifier, ["tolvane:" id]), "case %d: %s (%s), not tolvane:%s",
%!             c, err.identifier, err.message, id);
%!   end_try_catch
%! endfor

## A warped sequence that no machine could hold fails at once, before anything is allocated.
%!error id=tolvane:resultTooLarge tolvane_prony (ones (1e6, 1), 2, 2, 1 - 1e-12)
