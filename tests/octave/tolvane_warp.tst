## Tests of tolvane_warp in GNU Octave, run with: test tolvane_warp.tst (tolvane_filter on the
## path).

%!function c = expanded (x, lambda, n)
%!  ## sum over m of x(m+1) (z^-1 + lambda)^m / (1 + lambda z^-1)^m, over the common
%!  ## denominator (1 + lambda z^-1)^(L-1) as polynomials formed by conv, run by filter: the
%!  ## warped sequence without the all-pass sections.
%!  L = numel (x);
%!  numerator = zeros (1, L);
%!  for m = 0:L-1
%!    term = 1;
%!    for k = 1:m
%!      term = conv (term, [lambda 1]);
%!    endfor
%!    for k = 1:L-1-m
%!      term = conv (term, [1 lambda]);
%!    endfor
%!    numerator += x(m + 1) * term;
%!  endfor
%!  denominator = 1;
%!  for k = 1:L-1
%!    denominator = conv (denominator, [1 lambda]);
%!  endfor
%!  c = filter (numerator, denominator, [1; zeros(n - 1, 1)]);
%!endfunction

%!function e = relerr (got, want)
%!  ## The largest error relative to the reference's peak.
%!  e = max (abs (got(:) - want(:))) / max (max (abs (want(:))), realmin);
%!endfunction

%!test
%! ## The bits of tolvane_filter (x, -lambda, impulse), column by column, in x's orientation,
%! ## for lambda of any numeric class (unstable ones too) and n shorter or longer than x.
%! ##        x                              lambda    n
%! cases = {[1 -0.6 0.25 0.1],               0.7,      50
%!          [1; -0.6; 0.25; 0.1],            0.7,      50
%!          [0.3 -1e-3 7 2 -4 1 0 0.5],       -0.45,    3
%!          [2; 1],                          0.99,     300
%!          5,                               0.5,      4
%!          reshape(1:12, 4, 3) / 7,         0.57,     25
%!          [1 2; -3 4; 0.5 -6],             -0.8,     9
%!          [1 0.5 -0.25],                   int8(0),  10
%!          [3; -2; 1],                      single(0.6), 8
%!          [1 -1 2 -2 3],                   1,        5
%!          [1 -1 2 -2 3],                   1.5,      12
%!          [0.1 0.2],                       -1,       4};
%! for c = 1:rows (cases)
%!   [x, lambda, n] = cases{c, :};
%!   got = tolvane_warp (x, lambda, n);
%!   X = full (double (x));
%!   if (rows (X) == 1 && columns (X) > 1)
%!     want = tolvane_filter (X, -double (lambda), [1, zeros(1, n - 1)]);
%!   else
%!     want = zeros (n, columns (X));
%!     for k = 1:columns (X)
%!       want(:, k) = tolvane_filter (X(:, k), -double (lambda), [1; zeros(n - 1, 1)]);
%!     endfor
%!   endif
%!   assert (class (got), "double");
%!   assert (isequal (size (got), size (want)), "case %d: size %s", c, mat2str (size (got)));
%!   assert (isequal (typecast (got(:), "uint64"), typecast (want(:), "uint64")),
%!           "case %d: not the bits of tolvane_filter (x, -lambda, impulse)", c);
%! endfor

%!test
%! ## lambda = 0 is x itself, cut or padded with zeros; lambda = 1 makes z^-1 = 1, so c is
%! ## sum(x) and zeros (every section at -1 is the identity); empty x warps to zeros.
%! x = [0.5 -2 3 1e-300 -0 7];
%! assert (isequal (tolvane_warp (x, 0, 6), x));
%! assert (isequal (tolvane_warp (x, 0, 9), [x 0 0 0]));
%! assert (isequal (tolvane_warp (x', 0, 2), x(1:2)'));
%! assert (isequal (tolvane_warp ([1 2 4 8], 1, 5), [15 0 0 0 0]));
%! ##        x                 n    size
%! cases = {zeros(1, 0),       4,   [1 4]
%!          zeros(0, 1),       4,   [4 1]
%!          [],                3,   [3 0]
%!          zeros(0, 2),       5,   [5 2]};
%! for c = 1:rows (cases)
%!   [x, n, shape] = cases{c, :};
%!   got = tolvane_warp (x, 0.6, n);
%!   assert (isequal (got, zeros (shape)), "case %d: %s", c, mat2str (size (got)));
%! endfor

%!test
%! ## Against the warped sequence formed as polynomials in z^-1 and run by filter.
%! ##        x                               lambda
%! cases = {[1 -0.6 0.25 0.1],                0.7
%!          [2 1],                            -0.9
%!          [0.3 -1 0.7 2 -0.4 1],            0.57
%!          [1 0 0 0 1],                      0.85
%!          [-1 0.5 0.25],                    -0.3};
%! n = 400;
%! for c = 1:rows (cases)
%!   [x, lambda] = cases{c, :};
%!   e = relerr (tolvane_warp (x', lambda, n), expanded (x, lambda, n));
%!   assert (e <= 1e-13, "case %d: lambda = %g, error %g of the peak", c, lambda, e);
%! endfor

%!test
%! ## What c is for: the warped FIR filter c at lambda is the FIR filter x, once c has
%! ## decayed; and warping c back at -lambda gives x again.
%! randn ("state", 3);
%! s = randn (3000, 1);
%! ##        x                                          lambda   n
%! cases = {[1 -0.6 0.25 0.1],                           0.7,     300
%!          randn(1, 12),                                0.576,   600
%!          filter(1, [1 -1.6 0.8], [1 zeros(1, 39)]),   0.76,    2500
%!          randn(1, 30),                                -0.5,    700
%!          [0 0 0 1],                                   0.9,     1500};
%! for c = 1:rows (cases)
%!   [x, lambda, n] = cases{c, :};
%!   w = tolvane_warp (x, lambda, n);
%!   assert (max (abs (w(end - 19:end))) <= 1e-17 * max (abs (w)), "case %d: not decayed", c);
%!   e = relerr (tolvane_filter (w, lambda, s), filter (x, 1, s));
%!   assert (e <= 2e-14, "case %d: lambda = %g, the warped filter is off by %g", c, lambda, e);
%!   e = relerr (tolvane_warp (w, -lambda, numel (x)), x);
%!   assert (e <= 2e-14, "case %d: lambda = %g, warped back off by %g", c, lambda, e);
%! endfor

%!error <needs x, lambda and n> tolvane_warp (1, 0.5)
%!error <x \(input 1\) must be a real, full double vector or matrix, not a complex double array; usage: c = tolvane_warp\(x, lambda, n\)$> tolvane_warp ([1 2i], 0.5, 3)
%!error <x \(input 1\) must be a real, full double vector or matrix, not a single array; convert with double\(\); usage: c = tolvane_warp\(x, lambda, n\)$> tolvane_warp (single ([1 0.5]), 0.5, 3)
%!error <n \(input 3\) must be a positive integer scalar, not 2.5> tolvane_warp (1, 0.5, 2.5)
%!error <lambda \(input 2\) must be a real numeric scalar, such as 0.57, not an 8 x 1 double array> tolvane_warp (1, ones (8, 1), 3)

%!test
%! ## Each bad call raises its identifier.
%! ##       inputs                     identifier
%! cases = {{},                         "notEnoughInputs"
%!          {1},                        "notEnoughInputs"
%!          {1, 0.5},                   "notEnoughInputs"
%!          {1, 0.5, 4, 1},             "tooManyInputs"
%!          {"ab", 0.5, 4},             "xNotRealDouble"
%!          {[1 1i], 0.5, 4},           "xNotRealDouble"
%!          {true, 0.5, 4},             "xNotRealDouble"
%!          {{1}, 0.5, 4},              "xNotRealDouble"
%!          {single([1 0.5]), 0.5, 4},  "xNotRealDouble"
%!          {int16([3; -2; 1]), 0.5, 4}, "xNotRealDouble"
%!          {sparse([1 0 2]), 0.5, 4},  "xNotRealDouble"
%!          {sparse(1i), 0.5, 4},       "xNotRealDouble"
%!          {ones(2, 2, 2), 0.5, 4},    "xNotMatrix"
%!          {1, [], 4},                 "lambdaNotRealScalar"
%!          {1, [0.5 0.6], 4},          "lambdaNotRealScalar"
%!          {1, 0.5i, 4},               "lambdaNotRealScalar"
%!          {1, "l", 4},                "lambdaNotRealScalar"
%!          {1, true, 4},               "lambdaNotRealScalar"
%!          {1, 0.5, 0},                "nNotPositiveInteger"
%!          {1, 0.5, -3},               "nNotPositiveInteger"
%!          {1, 0.5, 2.5},              "nNotPositiveInteger"
%!          {1, 0.5, Inf},              "nNotPositiveInteger"
%!          {1, 0.5, NaN},              "nNotPositiveInteger"
%!          {1, 0.5, []},               "nNotPositiveInteger"
%!          {1, 0.5, [4 5]},            "nNotPositiveInteger"
%!          {1, 0.5, 4i},               "nNotPositiveInteger"
%!          {1, 0.5, "4"},              "nNotPositiveInteger"
%!          {1, 0.5, true},             "nNotPositiveInteger"};
%! for c = 1:rows (cases)
%!   [inputs, id] = cases{c, :};
%!   try
%!     tolvane_warp (inputs{:});
%!     error ("case %d: no error, %s wanted", c, id);
%!   catch err
%!     assert (strcmp (err.identifier, ["tolvane:" id]), "case %d: %s (%s), not tolvane:%s",
%!             c, err.identifier, err.message, id);
%!   end_try_catch
%! endfor

## A sequence that no machine could hold fails at once, before anything is allocated.
%!error id=tolvane:resultTooLarge tolvane_warp ([1 0.5], 0.5, 1e15)
%!error id=tolvane:resultTooLarge tolvane_warp (ones (3, 4), 0.5, 1e14)

%!test
%! ## x is refused by the rule of tolvane_filter for its x and in its words: for each class the
%! ## same identifier and the same message, but for the function, the input's place and the
%! ## usage line.
%! values = {"ab", [1 2i], true, {1}, struct("a", 1), int8(1), uint64(1), single([1 2]), ...
%!           single(2i), sparse([1 2]), sparse(true), sparse([1 2i])};
%! usage = "usage: c = tolvane_warp(x, lambda, n)";
%! filter_usage = "usage: [y, state] = tolvane_filter(b, lambda, x[, state])";
%! for k = 1:numel (values)
%!   try
%!     tolvane_filter (1, 0.5, values{k});
%!     error ("value %d: tolvane_filter took it", k);
%!   catch want
%!   end_try_catch
%!   try
%!     tolvane_warp (values{k}, 0.5, 4);
%!     error ("value %d: tolvane_warp took it", k);
%!   catch got
%!   end_try_catch
%!   text = strrep (strrep (strrep (want.message, "tolvane_filter: ", "tolvane_warp: "),
%!                          "x (input 3)", "x (input 1)"), filter_usage, usage);
%!   assert (strcmp (got.identifier, want.identifier) && strcmp (got.message, text),
%!           "value %d: %s '%s', where tolvane_filter says %s '%s'", k,
%!           got.identifier, got.message, want.identifier, want.message);
%! endfor
