## Tests of tolvane_freqz in GNU Octave, run with: test tolvane_freqz.tst (tolvane_iir and
## tolvane_unwarp on the path). freqz itself is in the signal package, which may be absent:
## the references are explicit DFTs.

%!function h = dtft (c, w)
%!  ## sum over m of c(m) exp(-j w (m-1)), one column per frequency of w, summed directly.
%!  h = exp (-1i * w(:) * (0:numel (c) - 1)) * c(:);
%!  if (isempty (c))
%!    h = zeros (numel (w), 1);
%!  endif
%!endfunction

%!function e = relerr (got, want)
%!  ## The largest error relative to the reference's peak.
%!  e = max (abs (got(:) - want(:))) / max (max (abs (want(:))), realmin);
%!endfunction

%!test
%! ## lambda = 0 is the ordinary response B(z)/A(z): against the DFT of the polynomials, for
%! ## rows and columns, either longer, a(1) ~= 1, empty b, other numeric classes, and n.
%! cases = {1,                 1,                 []
%!          [1 2 3],           1,                 7
%!          1,                 [1 -0.5],          []
%!          [0.2; 0.3],        [2 -1 0.5 0.1],    64
%!          [1 -1.2 0.8 0.1 3], [1; 0.4],         33
%!          [],                [1 0.5],           16
%!          int16([1 2]),      single([4 -1]),    5
%!          [1 0 0 0 0 0 0 1], [1 -1.8 0.9],      512};
%! for c = 1:rows (cases)
%!   [b, a, n] = cases{c, :};
%!   [h, w] = tolvane_freqz (b, a, 0, n);
%!   want = dtft (double (b), w) ./ dtft (double (a), w);
%!   e = relerr (h, want);
%!   assert (e <= 1e-13, "case %d: lambda = 0, error %g of the peak", c, e);
%! endfor

%!test
%! ## lambda ~= 0: against the DFT of a long impulse response of tolvane_iir, decayed below
%! ## rounding, folded onto 2n samples so that fft gives the DTFT at pi*(0:n-1)/n exactly.
%! p8 = 0.9 * exp (1i * pi * [1 3 5 7] / 8);
%! a8 = real (poly ([p8, conj(p8)]));
%! a10 = real (poly ([0.6, -0.85, 0.8 * exp(1i * [0.3 -0.3 1.2 -1.2 2.5 -2.5]), 0.5, 0.7]));
%! cases = {1,                   a8,               0.57
%!          [1 0.5],             a8,               0.76
%!          [0.3 -0.2 0.1],      2 * a8,           -0.5
%!          real(poly([0.9 -0.9 0.5i -0.5i])), a10, 0.85
%!          [1 2 3 4 5 6 7 8],   [1 -0.5],         0.3
%!          1,                   [1 -1.2 0.5],     -0.9};
%! n = 256;
%! x = [1; zeros(2 * n * 64 - 1, 1)];
%! for c = 1:rows (cases)
%!   [b, a, lambda] = cases{c, :};
%!   y = tolvane_iir (b, a, lambda, x);
%!   assert (max (abs (y(end - 99:end))) <= 1e-17 * max (abs (y)), "case %d: not decayed", c);
%!   want = fft (sum (reshape (y, 2 * n, []), 2));
%!   want = want(1:n);
%!   h = tolvane_freqz (b, a, lambda, n);
%!   e = relerr (h, want);
%!   assert (e <= 1e-10, "case %d: lambda = %g, error %g of the peak", c, lambda, e);
%! endfor

%!test
%! ## At low orders, where the conversion is accurate: against tolvane_unwarp's bz/az,
%! ## evaluated as ordinary polynomials.
%! cases = {[1 0.5],        [1 -0.9],             0.57
%!          [0.5 0.2 -0.1], [1 -0.6 0.3],         -0.7
%!          1,              [2 -1.4 0.9 -0.2],    0.6
%!          [1 -1 1 -1 1],  [1 0.3],              0.4
%!          3,              1,                    0.8};
%! for c = 1:rows (cases)
%!   [b, a, lambda] = cases{c, :};
%!   [h, w] = tolvane_freqz (b, a, lambda, 100);
%!   [bz, az] = tolvane_unwarp (b, a, lambda);
%!   want = dtft (bz, w) ./ dtft (az, w);
%!   e = relerr (h, want);
%!   assert (e <= 1e-13, "case %d: lambda = %g, error %g of the peak", c, lambda, e);
%! endfor

%!test
%! ## w in radians and in Hz, and the shapes: columns whatever the shapes of b and a;
%! ## n = 1 is the response at w = 0, B(1)/A(1) with D(1) = 1; n = [] is 512.
%! ##        b        a            n    fs
%! cases = {[1 2],   [1; -0.5],   1,   []
%!          [1; 2],  [1 -0.5],    2,   []
%!          1,       1,           7,   []
%!          [1 2],   [1 -0.5],    [],  []
%!          [1 2],   [1 -0.5],    10,  16000
%!          [1 2],   [1 -0.5],    [],  44100
%!          [1 2],   [1 -0.5],    3,   0.5};
%! for c = 1:rows (cases)
%!   [b, a, n, fs] = cases{c, :};
%!   if (isempty (fs))
%!     [h, w] = tolvane_freqz (b, a, 0.6, n);
%!   else
%!     [h, w] = tolvane_freqz (b, a, 0.6, n, fs);
%!   endif
%!   if (isempty (n))
%!     n = 512;
%!   endif
%!   if (isempty (fs))
%!     assert (isequal (w, pi * (0:n-1)' / n), "case %d: w", c);
%!   else
%!     assert (isequal (w, fs / 2 * (0:n-1)' / n), "case %d: w in Hz", c);
%!   endif
%!   assert (size (h), [n 1]);
%!   assert (h(1), sum (b) / sum (a), -4 * eps);
%!   assert (h, tolvane_freqz (b, a, 0.6, n), 0);   # fs changes w only
%! endfor
%! assert (size (tolvane_freqz (1, 1, 0.5)), [512 1]);
%! assert (tolvane_freqz (1, 1, 0.5, int32 (3)), ones (3, 1));
%! ## A lambda of another numeric class is its double.
%! assert (tolvane_freqz ([1 2], [1 -0.5], single (0.25)), tolvane_freqz ([1 2], [1 -0.5], 0.25), 0);

%!test
%! ## |lambda| = 1: every section is the constant -lambda, at w = 0 as well.
%! b = [1 2 -3];
%! a = [1 0.2 0.1];
%! for lambda = [1 -1]
%!   h = tolvane_freqz (b, a, lambda, 16);
%!   want = polyval (fliplr (b), -lambda) / polyval (fliplr (a), -lambda);
%!   assert (h, repmat (want, 16, 1), 4 * eps);
%! endfor

%!test
%! ## |D| = 1 at every frequency, for lambda near 1 too.
%! for lambda = [-0.99 -0.5 0.3 0.9 0.999]
%!   h = tolvane_freqz ([0 1], 1, lambda, 1000);
%!   assert (max (abs (abs (h) - 1)) <= 4 * eps, "lambda = %g", lambda);
%! endfor

%!test
%! ## With no output it plots, as freqz does: the magnitude in dB above, the phase in
%! ## degrees below, over w/pi, or over Hz with fs.
%! warning ("off", "Octave:gnuplot-graphics", "local");
%! b = [1 0.5];
%! a = [1 -1.2 0.7];
%! hf = figure ("visible", "off");
%! unwind_protect
%!   for fs = {[], 8000}
%!     clf (hf);
%!     if (isempty (fs{1}))
%!       tolvane_freqz (b, a, 0.5, 64);
%!       [h, w] = tolvane_freqz (b, a, 0.5, 64);
%!       x = w / pi;
%!     else
%!       tolvane_freqz (b, a, 0.5, 64, fs{1});
%!       [h, x] = tolvane_freqz (b, a, 0.5, 64, fs{1});
%!     endif
%!     assert (numel (findobj (hf, "type", "axes")), 2);
%!     drawn = get (findobj (hf, "type", "line"), {"xdata", "ydata"});
%!     assert (rows (drawn), 2);
%!     magnitude = 20 * log10 (abs (h));
%!     phase = unwrap (angle (h)) * 180 / pi;
%!     m = cellfun (@(y) isequal (y(:), magnitude), drawn(:, 2));
%!     p = cellfun (@(y) isequal (y(:), phase), drawn(:, 2));
%!     assert (sum (m) == 1 && sum (p) == 1, "fs %d: the lines are not the magnitude and the phase",
%!             ! isempty (fs{1}));
%!     assert (isequal (drawn{1, 1}(:), x) && isequal (drawn{2, 1}(:), x));
%!   endfor
%! unwind_protect_cleanup
%!   close (hf);
%! end_unwind_protect

%!error <needs b, a and lambda> tolvane_freqz (1, 1)
%!error <usage: \[h, w\] = tolvane_freqz> tolvane_freqz ([1 2; 3 4], 1, 0.5)

%!test
%! ## Each bad call raises its identifier.
%! ##       inputs                              identifier
%! cases = {{},                                  "notEnoughInputs"
%!          {1},                                 "notEnoughInputs"
%!          {1, 1},                              "notEnoughInputs"
%!          {1, 1, 0.5, 8, 16000, 1},            "tooManyInputs"
%!          {"ab", 1, 0.5},                      "bNotRealNumeric"
%!          {[1 1i], 1, 0.5},                    "bNotRealNumeric"
%!          {true, 1, 0.5},                      "bNotRealNumeric"
%!          {{1}, 1, 0.5},                       "bNotRealNumeric"
%!          {ones(2), 1, 0.5},                   "bNotVector"
%!          {ones(1, 2, 2), 1, 0.5},             "bNotVector"
%!          {1, "a", 0.5},                       "aNotRealNumeric"
%!          {1, [1 0.5i], 0.5},                  "aNotRealNumeric"
%!          {1, [], 0.5},                        "aEmpty"
%!          {1, zeros(0, 3), 0.5},               "aEmpty"
%!          {1, ones(2), 0.5},                   "aNotVector"
%!          {1, [0 1], 0.5},                     "aFirstZero"
%!          {1, 1, []},                          "lambdaNotRealScalar"
%!          {1, 1, [0.5 0.6]},                   "lambdaNotRealScalar"
%!          {1, 1, 0.5i},                        "lambdaNotRealScalar"
%!          {1, 1, "l"},                         "lambdaNotRealScalar"
%!          {1, 1, true},                        "lambdaNotRealScalar"
%!          {1, 1, 0.5, 0},                      "nNotPositiveInteger"
%!          {1, 1, 0.5, -3},                     "nNotPositiveInteger"
%!          {1, 1, 0.5, 2.5},                    "nNotPositiveInteger"
%!          {1, 1, 0.5, Inf},                    "nNotPositiveInteger"
%!          {1, 1, 0.5, NaN},                    "nNotPositiveInteger"
%!          {1, 1, 0.5, [8 16]},                 "nNotPositiveInteger"
%!          {1, 1, 0.5, 8i},                     "nNotPositiveInteger"
%!          {1, 1, 0.5, "8"},                    "nNotPositiveInteger"
%!          {1, 1, 0.5, 8, 0},                   "fsNotPositive"
%!          {1, 1, 0.5, 8, -16000},              "fsNotPositive"
%!          {1, 1, 0.5, 8, Inf},                 "fsNotPositive"
%!          {1, 1, 0.5, 8, NaN},                 "fsNotPositive"
%!          {1, 1, 0.5, 8, []},                  "fsNotPositive"
%!          {1, 1, 0.5, 8, [8000 16000]},        "fsNotPositive"
%!          {1, 1, 0.5, 8, 16000i},              "fsNotPositive"
%!          {1, 1, 0.5, 8, "16000"},             "fsNotPositive"};
%! for c = 1:rows (cases)
%!   [inputs, id] = cases{c, :};
%!   try
%!     tolvane_freqz (inputs{:});
%!     error ("case %d: no error, %s wanted", c, id);
%!   catch err
%!     assert (strcmp (err.identifier, ["tolvane:" id]), "case %d: %s (%s), not tolvane:%s",
%!             c, err.identifier, err.message, id);
%!   end_try_catch
%! endfor
