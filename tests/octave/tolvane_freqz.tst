## Tests of tolvane_freqz in GNU Octave, run with: test tolvane_freqz.tst (tolvane_iir,
## tolvane_unwarp, tolvane_lpc and tolvane_acorr on the path). freqz itself is in the signal
## package, which may be absent: the references are explicit DFTs.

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
%! ## rows and columns, either longer, a(1) ~= 1, empty b, and n.
%! cases = {1,                 1,                 []
%!          [1 2 3],           1,                 7
%!          1,                 [1 -0.5],          []
%!          [0.2; 0.3],        [2 -1 0.5 0.1],    64
%!          [1 -1.2 0.8 0.1 3], [1; 0.4],         33
%!          [],                [1 0.5],           16
%!          [1; 2],            [4 -1],            5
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
%! ## The envelope of warped linear prediction, as tolvane_freqz's help gives it, is the power
%! ## spectrum of white noise: flat at its variance over the whole band, at every frequency,
%! ## for the warpings in use and orders up to 20. Without the warping's Jacobian it would be
%! ## 6 dB low at w = 0 and 6 dB high at w = pi for lambda = 0.6.
%! randn ("state", 7);
%! x = randn (2^18, 1);
%! power = mean (x .^ 2);
%! for lambda = [0, 0.6, -0.5, tolvane_lambda(16000), tolvane_lambda(44100)]
%!   for p = [1 12 20]
%!     [a, g] = tolvane_lpc (x, p, lambda);
%!     [h, w] = tolvane_freqz (sqrt (g / (1 - lambda^2)) * [1 lambda], a, lambda, 1024);
%!     off = 10 * log10 (abs (h) .^ 2 / power);
%!     [worst, k] = max (abs (off));
%!     assert (worst <= 0.5, "lambda = %g, p = %d: %+.2f dB off the variance at w = %.4f pi",
%!             lambda, p, off(k), w(k) / pi);
%!   endfor
%! endfor

%!test
%! ## The envelope averages over the band to the frame's power, r(1) / N, exactly: the model
%! ## keeps the warped autocorrelation's first sum, whatever the spectrum. The mean over the
%! ## midpoints of n bands of [0, pi] (every other frequency of 2n) is the integral to rounding
%! ## for these smooth envelopes; a wrong scale or a missing tilt is off by percents.
%! randn ("state", 3);
%! x = filter (1, [1 -1.8 0.9], randn (4000, 1));
%! v = filter (1, [1 -0.3 0.6 -0.2], randn (700, 2));
%! ##        frame     p     lambda
%! cases = {x,        1,    0.57
%!          x,        8,    0.57
%!          x,        20,   0.85
%!          x,        12,   -0.5
%!          x,        12,   0
%!          v(:, 1),  4,    0.3
%!          v(:, 2),  16,   -0.8};
%! n = 2^14;
%! for c = 1:rows (cases)
%!   [frame, p, lambda] = cases{c, :};
%!   [a, g] = tolvane_lpc (frame, p, lambda);
%!   r = tolvane_acorr (frame, p, lambda);
%!   h = tolvane_freqz (sqrt (g / (1 - lambda^2)) * [1 lambda], a, lambda, 2 * n);
%!   got = mean (abs (h(2:2:end)) .^ 2);
%!   want = r(1) / numel (frame);
%!   assert (abs (got - want) <= 1e-12 * want, "case %d: mean %.15g, r(1) / N %.15g", c, got, want);
%! endfor

%!function with_memory (total, call)
%!  ## Runs call () with the host's memory () replaced by one that reports total bytes of
%!  ## physical memory, or fails as where the host does not say (total = []).
%!  folder = tempname ();
%!  mkdir (folder);
%!  fid = fopen (fullfile (folder, "memory.m"), "w");
%!  if (isempty (total))
%!    fprintf (fid, "function varargout = memory ()\n  error ('no memory here');\nend\n");
%!  else
%!    fprintf (fid, ["function [u, s] = memory ()\n  u = struct ();\n" ...
%!                   "  s.PhysicalMemory.Total = %d;\nend\n"], total);
%!  endif
%!  fclose (fid);
%!  warning ("off", "Octave:shadowed-function", "local");
%!  addpath (folder);
%!  unwind_protect
%!    call ();
%!  unwind_protect_cleanup
%!    rmpath (folder);
%!    confirm_recursive_rmdir (false, "local");
%!    rmdir (folder, "s");
%!  end_unwind_protect
%!endfunction

%!test
%! ## A response that cannot fit fails at once with tolvane:resultTooLarge, counting h, w and
%! ## the work (80 bytes a frequency): before anything is allocated where the platform cannot
%! ## address it or the machine has not the memory, and from the host's out-of-memory error
%! ## where the host does not say how much it has. 2^55 frequencies take 2.5 EiB, more than
%! ## any machine has.
%! ##        n        memory ()  message
%! cases = {1e20,     "host",    "at n = 1e\\+20 frequencies \\(input 4\\) and the call's work would take 8e\\+21 bytes, more than this platform can address"
%!          2^62,     "host",    "would take 3.69e\\+20 bytes, more than this platform can address"
%!          2^55,     "host",    "n = 36028797018963968 frequencies \\(input 4\\) and the call's work would take 2684354560.0 GiB, more than the [0-9.]+ GiB of memory this machine has"
%!          2^21,     2^27,      "would take 0.2 GiB, more than the 0.1 GiB of memory this machine has"
%!          2^55,     [],        "would take 2684354560.0 GiB, and the host could not allocate them \\(out of memory"};
%! ## The sanitizer leg preloads AddressSanitizer into octave-cli, whose allocator ends the
%! ## process on a size it cannot give, where Octave's raises its out-of-memory error.
%! sanitized = ! isempty (strfind (getenv ("LD_PRELOAD"), "libasan"));
%! for c = 1:rows (cases)
%!   [n, total, message] = cases{c, :};
%!   if (isempty (total) && ! ischar (total) && sanitized)
%!     continue;
%!   endif
%!   if (ischar (total))
%!     call = @() tolvane_freqz (1, [1 -0.5], 0.5, n);
%!   else
%!     call = @() with_memory (total, @() tolvane_freqz (1, [1 -0.5], 0.5, n));
%!   endif
%!   try
%!     call ();
%!     error ("case %d: no error for n = %g", c, n);
%!   catch err
%!     assert (strcmp (err.identifier, "tolvane:resultTooLarge"), "case %d: %s (%s)", c,
%!             err.identifier, err.message);
%!     assert (! isempty (regexp (err.message, ["^tolvane_freqz: h and w \\(outputs 1 and 2\\) " ...
%!                                              ".*" message], "once")),
%!             "case %d: the message is '%s'", c, err.message);
%!   end_try_catch
%! endfor
%! ## What fits the memory the host reports runs, and where it does not say, or says too
%! ## little for the calls that skip the question (64 MiB and less), too.
%! with_memory (2^27, @() assert (size (tolvane_freqz (1, [1 -0.5], 0.5, 2^20)), [2^20 1]));
%! with_memory ([], @() assert (size (tolvane_freqz (1, [1 -0.5], 0.5, 2^20)), [2^20 1]));
%! with_memory (1, @() assert (size (tolvane_freqz (1, [1 -0.5], 0.5, 2^19)), [2^19 1]));

%!test
%! ## Each bad call raises its identifier, with a message that says what it got.
%! ##       inputs                              identifier              what it got
%! cases = {{},                                  "notEnoughInputs",      "got 0 input"
%!          {1},                                 "notEnoughInputs",      "got 1 input"
%!          {1, 1},                              "notEnoughInputs",      "got 2 input"
%!          {1, 1, 0.5, 8, 16000, 1},            "tooManyInputs",        "got 6"
%!          {"ab", 1, 0.5},                      "bNotRealDouble",       "b \\(input 1\\) must be a real, full double vector of numerator coefficients, not a char array; convert with double\\(\\); usage: \\[h, w\\] = tolvane_freqz"
%!          {[1 1i], 1, 0.5},                    "bNotRealDouble",       "not a complex double array; usage:"
%!          {true, 1, 0.5},                      "bNotRealDouble",       "not a logical array; convert with double\\(\\);"
%!          {{1}, 1, 0.5},                       "bNotRealDouble",       "not a cell array; convert with cell2mat\\(\\) or pass the array itself;"
%!          {sparse([1 1i]), 1, 0.5},            "bNotRealDouble",       "not a sparse complex double array; usage:"
%!          {int16([1 2]), 1, 0.5},              "bNotRealDouble",       "not an int16 array; convert with double\\(\\);"
%!          {uint8(1), 1, 0.5},                  "bNotRealDouble",       "not a uint8 array; convert with double\\(\\);"
%!          {single([1 2]), 1, 0.5},             "bNotRealDouble",       "not a single array; convert with double\\(\\);"
%!          {sparse([1 2]), 1, 0.5},             "bNotRealDouble",       "not a sparse double array; convert with full\\(\\);"
%!          {sparse([true false]), 1, 0.5},      "bNotRealDouble",       "not a sparse logical array; convert with double\\(full\\(\\)\\);"
%!          {ones(2), 1, 0.5},                   "bNotVector",           "b \\(input 1\\) must be a vector of coefficients, not a 2 x 2 double array"
%!          {ones(1, 2, 2), 1, 0.5},             "bNotVector",           "not a 1 x 2 x 2 double array"
%!          {zeros(1, 0, 2), 1, 0.5},            "bNotVector",           "not a 1 x 0 x 2 double array"
%!          {ones(8, 3), 1, 0.5},                "bNotVector",           "not an 8 x 3 double array"
%!          {ones(11, 3), 1, 0.5},               "bNotVector",           "not an 11 x 3 double array"
%!          {ones(110, 3), 1, 0.5},              "bNotVector",           "not a 110 x 3 double array"
%!          {1, "a", 0.5},                       "aNotRealDouble",       "a \\(input 2\\) must be a real, full double vector of denominator coefficients, not a char array; convert with double\\(\\);"
%!          {1, [1 0.5i], 0.5},                  "aNotRealDouble",       "not a complex double array; usage:"
%!          {1, single([4 -1]), 0.5},            "aNotRealDouble",       "not a single array; convert with double\\(\\);"
%!          {1, int8(1), 0.5},                   "aNotRealDouble",       "not an int8 array; convert with double\\(\\);"
%!          {1, sparse(1), 0.5},                 "aNotRealDouble",       "not a sparse double array; convert with full\\(\\);"
%!          {1, [], 0.5},                        "aEmpty",               "not be a 0 x 0 double array"
%!          {1, zeros(0, 3), 0.5},               "aEmpty",               "not be a 0 x 3 double array"
%!          {1, zeros(1, 0, 2), 0.5},            "aNotVector",           "not a 1 x 0 x 2 double array"
%!          {1, ones(2), 0.5},                   "aNotVector",           "not a 2 x 2 double array"
%!          {1, [0 1], 0.5},                     "aFirstZero",           "a\\(1\\) \\(input 2\\) must be nonzero, not 0"
%!          {1, 1, []},                          "lambdaNotRealScalar",  "lambda \\(input 3\\) must be a real numeric scalar, such as 0.57, not a 0 x 0 double array"
%!          {1, 1, [0.5 0.6]},                   "lambdaNotRealScalar",  "not a 1 x 2 double array"
%!          {1, 1, 0.5i},                        "lambdaNotRealScalar",  "not a 1 x 1 complex double array"
%!          {1, 1, "l"},                         "lambdaNotRealScalar",  "not a 1 x 1 char array"
%!          {1, 1, true},                        "lambdaNotRealScalar",  "not a 1 x 1 logical array"
%!          {1, 1, 0.5, 0},                      "nNotPositiveInteger",  "n \\(input 4\\) must be a positive integer scalar, or \\[\\] for 512, not 0;"
%!          {1, 1, 0.5, -3},                     "nNotPositiveInteger",  "not -3;"
%!          {1, 1, 0.5, 2.5},                    "nNotPositiveInteger",  "not 2.5;"
%!          {1, 1, 0.5, 0.1},                    "nNotPositiveInteger",  "not 0.1;"
%!          {1, 1, 0.5, Inf},                    "nNotPositiveInteger",  "not Inf;"
%!          {1, 1, 0.5, NaN},                    "nNotPositiveInteger",  "not NaN;"
%!          {1, 1, 0.5, [8 16]},                 "nNotPositiveInteger",  "not a 1 x 2 double array"
%!          {1, 1, 0.5, 8i},                     "nNotPositiveInteger",  "not a 1 x 1 complex double array"
%!          {1, 1, 0.5, "8"},                    "nNotPositiveInteger",  "not a 1 x 1 char array"
%!          {1, 1, 0.5, 8, 0},                   "fsNotPositive",        "fs \\(input 5\\) must be a real, finite, positive scalar, the sampling rate in Hz, not 0;"
%!          {1, 1, 0.5, 8, -16000},              "fsNotPositive",        "not -16000;"
%!          {1, 1, 0.5, 8, Inf},                 "fsNotPositive",        "not Inf;"
%!          {1, 1, 0.5, 8, NaN},                 "fsNotPositive",        "not NaN;"
%!          {1, 1, 0.5, 8, []},                  "fsNotPositive",        "not a 0 x 0 double array"
%!          {1, 1, 0.5, 8, [8000 16000]},        "fsNotPositive",        "not a 1 x 2 double array"
%!          {1, 1, 0.5, 8, 16000i},              "fsNotPositive",        "not a 1 x 1 complex double array"
%!          {1, 1, 0.5, 8, "16000"},             "fsNotPositive",        "not a 1 x 5 char array"};
%! for c = 1:rows (cases)
%!   [inputs, id, got] = cases{c, :};
%!   try
%!     tolvane_freqz (inputs{:});
%!     error ("case %d: no error, %s wanted", c, id);
%!   catch err
%!     assert (strcmp (err.identifier, ["tolvane:" id]), "case %d: %s (%s), not tolvane:%s",
%!             c, err.identifier, err.message, id);
%!     assert (! isempty (regexp (err.message, ["^tolvane_freqz: .*" got], "once")),
%!             "case %d: the message '%s' does not say '%s'", c, err.message, got);
%!   end_try_catch
%! endfor

%!test
%! ## b and a are refused by the rule of tolvane_iir and in its words: for each class the
%! ## same identifier and the same message, but for the function's name and usage line.
%! values = {"ab", [1 2i], true, {1}, struct("a", 1), @sin, int8(1), uint16(1), int64(1), ...
%!           single(1), single(2i), sparse([1 2]), sparse(true), sparse([1 2i])};
%! usage = "usage: [h, w] = tolvane_freqz(b, a, lambda[, n[, fs]])";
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
%!       tolvane_freqz (inputs{1:3});
%!       error ("value %d, input %d: tolvane_freqz took it", k, slot);
%!     catch got
%!     end_try_catch
%!     text = strrep (strrep (want.message, "tolvane_iir: ", "tolvane_freqz: "), iir_usage, usage);
%!     assert (strcmp (got.identifier, want.identifier) && strcmp (got.message, text),
%!             "value %d, input %d: %s '%s', where tolvane_iir says %s '%s'", k, slot,
%!             got.identifier, got.message, want.identifier, want.message);
%!   endfor
%! endfor
