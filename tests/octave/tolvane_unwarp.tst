## Tests of tolvane_unwarp in GNU Octave, run with: test tolvane_unwarp.tst (tolvane_iir and
## tolvane_freqz on the path).

%!function e = relerr (got, want)
%!  ## The largest error relative to the reference's peak.
%!  e = max (abs (got(:) - want(:))) / max (max (abs (want(:))), realmin);
%!endfunction

%!test
%! ## lambda = 0: b and a themselves, padded to one length and divided by a(1), as rows.
%! ##        b               a                bz                        az
%! cases = {1,              1,               1,                        1
%!          [1 2 3],        [1 0.5],         [1 2 3],                  [1 0.5 0]
%!          [2; 4],         [4 -2 1],        [0.5 1 0],                [1 -0.5 0.25]
%!          [],             [2 1],           [0 0],                    [1 0.5]
%!          [1 -3],         [-2; 1],         [-0.5 1.5],               [1 -0.5]
%!          [0 0 0 1],      1,               [0 0 0 1],                [1 0 0 0]};
%! for c = 1:rows (cases)
%!   [b, a, bwant, awant] = cases{c, :};
%!   [bz, az] = tolvane_unwarp (b, a, 0);
%!   assert (isequal (bz, bwant) && isequal (az, awant), "case %d: bz = %s, az = %s", c,
%!           mat2str (bz), mat2str (az));
%! endfor

%!test
%! ## Orders 1 and 2 written out: over (1 - lambda z^-1)^N, row k + 1 of M is the
%! ## coefficients of D^k, (z^-1 - lambda)^k (1 - lambda z^-1)^(N - k).
%! ##        b                a                  lambda
%! cases = {[1 0.5],         [1 -0.9],          0.57
%!          [0.5 -2],        [3 1],             -0.8
%!          [1 2 3],         [1 -0.6 0.3],      0.76
%!          [0.2 0 -0.1],    [2 0.4],           -0.3
%!          4,               [1 0 0.5],         0.9};
%! for c = 1:rows (cases)
%!   [b, a, l] = cases{c, :};
%!   N = max (numel (b), numel (a)) - 1;
%!   if (N == 1)
%!     M = [1 -l; -l 1];
%!   else
%!     M = [1 -2*l l^2; -l 1+l^2 -l; l^2 -2*l 1];
%!   endif
%!   bw = [b, zeros(1, N + 1 - numel (b))] * M;
%!   aw = [a, zeros(1, N + 1 - numel (a))] * M;
%!   [bz, az] = tolvane_unwarp (b, a, l);
%!   assert (size (bz), [1, N + 1]);
%!   assert (size (az), [1, N + 1]);
%!   assert (az(1), 1);
%!   e = max (relerr (bz, bw / aw(1)), relerr (az, aw / aw(1)));
%!   assert (e <= 4 * eps, "case %d: error %g", c, e);
%! endfor

%!test
%! ## The response is tolvane_freqz's, to rounding, at low orders and moderate lambda: the
%! ## conversion's own error grows fast with both (order 4 at lambda = 0.76 is 7e-13 already).
%! ##        b                       a                          lambda
%! cases = {2,                      1,                         0.5
%!          [1 -0.3],               [1 0.8],                   -0.6
%!          [0.4 0.3 0.2],          [1 -1.1 0.6],              0.57
%!          1,                      [1 -0.5 0.3 -0.1 0.05],    0.5
%!          [1 2 1 0.5 0.25 0.1],   [1 0.2],                   -0.4
%!          [1 0 -1],               [2 -1.6 1.2 -0.4],         0.3};
%! n = 128;
%! w = pi * (0:n-1)' / n;
%! for c = 1:rows (cases)
%!   [b, a, lambda] = cases{c, :};
%!   [bz, az] = tolvane_unwarp (b, a, lambda);
%!   E = exp (-1i * w * (0:numel (az) - 1));
%!   h = (E * bz(:)) ./ (E * az(:));
%!   e = relerr (h, tolvane_freqz (b, a, lambda, n));
%!   assert (e <= 1e-13, "case %d: lambda = %g, error %g of the peak", c, lambda, e);
%! endfor

%!test
%! ## filter (bz, az, x) runs what tolvane_iir (b, a, lambda, x) runs, to 1e-9 of the peak at
%! ## order 8 and lambda = 0.57, for warped denominators with their roots inside the unit
%! ## circle, radius up to 0.9.
%! pairs = {0.9 * exp(1i * pi * [1 3 5 7] / 8)
%!          [0.9 * exp(1i * 0.2), 0.85 * exp(1i * 0.7), 0.7 * exp(1i * 1.6), 0.6 * exp(1i * 2.8)]
%!          [0.9 * exp(1i * 0.4), 0.75 * exp(1i * 1.0), 0.8 * exp(1i * 1.9), 0.65 * exp(1i * 2.6)]};
%! numerators = {1, real(poly([0.9, -0.9, 0.8 * exp(1i * [1 -1]), 0.3, 0.5i, -0.5i, 0.7])), [2 1]};
%! lambda = 0.57;
%! randn ("state", 1);
%! inputs = {[1; zeros(3999, 1)], randn(4000, 1)};
%! for c = 1:numel (pairs)
%!   a = real (poly ([pairs{c}, conj(pairs{c})]));
%!   for k = 1:numel (numerators)
%!     b = numerators{k};
%!     [bz, az] = tolvane_unwarp (b, a, lambda);
%!     for i = 1:numel (inputs)
%!       y = tolvane_iir (b, a, lambda, inputs{i});
%!       e = relerr (filter (bz, az, inputs{i}), y);
%!       assert (e <= 1e-9, "poles %d, numerator %d, input %d: error %g of the peak", c, k, i, e);
%!     endfor
%!   endfor
%! endfor

%!test
%! ## a(1) ~= 1: scaling b and a together changes nothing but rounding, and az(1) is 1.
%! b = [1 -0.4 0.2];
%! a = [1 -1.3 0.8 -0.2];
%! [bz, az] = tolvane_unwarp (b, a, 0.7);
%! for scale = [2, -0.5, 1e3, 3e-7]
%!   [bs, as] = tolvane_unwarp (scale * b, scale * a, 0.7);
%!   assert (as(1), 1);
%!   e = max (relerr (bs, bz), relerr (as, az));
%!   assert (e <= 8 * eps, "scale %g: error %g", scale, e);
%! endfor
%! ## a alone scaled scales the response.
%! [bs, as] = tolvane_unwarp (b, 4 * a, 0.7);
%! assert (as, az, 8 * eps);
%! assert (bs, bz / 4, 8 * eps);

%!error <needs b, a and lambda> tolvane_unwarp (1, 1)
%!error <usage: \[bz, az\] = tolvane_unwarp> tolvane_unwarp ({1}, 1, 0.5)
%!error <no causal solution> tolvane_unwarp (1, [1 2], 0.5)

%!test
%! ## Coefficients whose powers of D cannot be held fail at once with tolvane:resultTooLarge,
%! ## before they are even read: where the platform cannot address them, and where the machine
%! ## has not the memory (order 2^24 takes 2 PiB). Octave's ranges hold them unstored.
%! ##        b              a               message
%! cases = {0:2^40,        1,              "order 1099511627776 \\(b and a, inputs 1 and 2\\) and the call's work would take 9.67e\\+24 bytes, more than this platform can address"
%!          1,             1:2^33,         "order 8589934591 .* more than this platform can address"
%!          0:2^24,        [1 0.5],        "order 16777216 .* would take 2097153.0 GiB, more than the [0-9.]+ GiB of memory this machine has"};
%! for c = 1:rows (cases)
%!   [b, a, message] = cases{c, :};
%!   try
%!     tolvane_unwarp (b, a, 0.5);
%!     error ("case %d: no error", c);
%!   catch err
%!     assert (strcmp (err.identifier, "tolvane:resultTooLarge"), "case %d: %s (%s)", c,
%!             err.identifier, err.message);
%!     assert (! isempty (regexp (err.message, ["^tolvane_unwarp: bz and az \\(outputs 1 and 2\\) " ...
%!                                              "of " message], "once")),
%!             "case %d: the message is '%s'", c, err.message);
%!   end_try_catch
%! endfor

%!test
%! ## Each bad call raises its identifier, with a message that says what it got.
%! ##       inputs                     identifier              what it got
%! cases = {{},                         "notEnoughInputs",      "got 0 input"
%!          {1},                        "notEnoughInputs",      "got 1 input"
%!          {1, 1},                     "notEnoughInputs",      "got 2 input"
%!          {1, 1, 0.5, 1},             "tooManyInputs",        "got 4"
%!          {"ab", 1, 0.5},             "bNotRealDouble",       "b \\(input 1\\) must be a real, full double vector of numerator coefficients, not a char array; convert with double\\(\\); usage: \\[bz, az\\] = tolvane_unwarp"
%!          {[1 1i], 1, 0.5},           "bNotRealDouble",       "not a complex double array; usage:"
%!          {true, 1, 0.5},             "bNotRealDouble",       "not a logical array; convert with double\\(\\);"
%!          {int8([1 -3]), 1, 0.5},     "bNotRealDouble",       "not an int8 array; convert with double\\(\\);"
%!          {single(1), 1, 0.5},        "bNotRealDouble",       "not a single array; convert with double\\(\\);"
%!          {sparse([1 2]), 1, 0.5},    "bNotRealDouble",       "not a sparse double array; convert with full\\(\\);"
%!          {ones(2), 1, 0.5},          "bNotVector",           "b \\(input 1\\) must be a vector of coefficients, not a 2 x 2 double array"
%!          {ones(18, 2), 1, 0.5},      "bNotVector",           "not an 18 x 2 double array"
%!          {zeros(0, 1, 2), 1, 0.5},   "bNotVector",           "not a 0 x 1 x 2 double array"
%!          {1, {1}, 0.5},              "aNotRealDouble",       "a \\(input 2\\) must be a real, full double vector of denominator coefficients, not a cell array; convert with cell2mat\\(\\) or pass the array itself;"
%!          {1, [1 0.5i], 0.5},         "aNotRealDouble",       "not a complex double array; usage:"
%!          {1, single([-2 1]), 0.5},   "aNotRealDouble",       "not a single array; convert with double\\(\\);"
%!          {1, uint8(2), 0.5},         "aNotRealDouble",       "not a uint8 array; convert with double\\(\\);"
%!          {1, sparse(true), 0.5},     "aNotRealDouble",       "not a sparse logical array; convert with double\\(full\\(\\)\\);"
%!          {1, [], 0.5},               "aEmpty",               "not be a 0 x 0 double array"
%!          {1, ones(2, 2), 0.5},       "aNotVector",           "not a 2 x 2 double array"
%!          {1, zeros(1, 0, 2), 0.5},   "aNotVector",           "not a 1 x 0 x 2 double array"
%!          {1, [0 1], 0.5},            "aFirstZero",           "a\\(1\\) \\(input 2\\) must be nonzero, not 0"
%!          {1, 1, []},                 "lambdaNotRealScalar",  "lambda \\(input 3\\) must be a real numeric scalar, such as 0.57, not a 0 x 0 double array"
%!          {1, 1, [0.5 0.6]},          "lambdaNotRealScalar",  "not a 1 x 2 double array"
%!          {1, 1, 0.5i},               "lambdaNotRealScalar",  "not a 1 x 1 complex double array"
%!          {1, 1, "l"},                "lambdaNotRealScalar",  "not a 1 x 1 char array"
%!          {1, [1 2], 0.5},            "aNotCausal",           "a \\(input 2\\) with lambda 0.5 makes A\\(D\\) weigh the present sample by"
%!          {[1 1], [1 -1], -1},        "aNotCausal",           "with lambda -1 makes"
%!          {1, [1 0 -4], 0.5},         "aNotCausal",           "with lambda 0.5 makes"
%!          {1, [2 1 0.5 0.25], 2},     "aNotCausal",           "with lambda 2 makes"};
%! for c = 1:rows (cases)
%!   [inputs, id, got] = cases{c, :};
%!   try
%!     tolvane_unwarp (inputs{:});
%!     error ("case %d: no error, %s wanted", c, id);
%!   catch err
%!     assert (strcmp (err.identifier, ["tolvane:" id]), "case %d: %s (%s), not tolvane:%s",
%!             c, err.identifier, err.message, id);
%!     assert (! isempty (regexp (err.message, ["^tolvane_unwarp: .*" got], "once")),
%!             "case %d: the message '%s' does not say '%s'", c, err.message, got);
%!   end_try_catch
%! endfor

%!test
%! ## b and a are refused by the rule of tolvane_iir and in its words: for each class the
%! ## same identifier and the same message, but for the function's name and usage line.
%! values = {"ab", [1 2i], true, {1}, struct("a", 1), int16(1), uint32(1), single(1), ...
%!           sparse([1 2]), sparse(true), sparse([1 2i])};
%! usage = "usage: [bz, az] = tolvane_unwarp(b, a, lambda)";
%! iir_usage = "usage: [y, zf] = tolvane_iir(b, a, lambda, x[, zi])";
%! for k = 1:numel (values)
%!   for slot = 1:2
%!     inputs = {1, 1, 0.5, 1};
%!     inputs{slot} = values{k};
%!     try
%!       tolvane_iir (inputs{:});
%!       error ("value %d, input %d: tolvane_iir took it", k, slot);
%!     catch want
%!     end_try_catch
%!     try
%!       tolvane_unwarp (inputs{1:3});
%!       error ("value %d, input %d: tolvane_unwarp took it", k, slot);
%!     catch got
%!     end_try_catch
%!     text = strrep (strrep (want.message, "tolvane_iir: ", "tolvane_unwarp: "), iir_usage, usage);
%!     assert (strcmp (got.identifier, want.identifier) && strcmp (got.message, text),
%!             "value %d, input %d: %s '%s', where tolvane_iir says %s '%s'", k, slot,
%!             got.identifier, got.message, want.identifier, want.message);
%!   endfor
%! endfor
