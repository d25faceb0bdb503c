## Tests of tolvane_lambda in GNU Octave, run with: test tolvane_lambda.tst (on the path).

%!test
%! ## The fits written out, for every scale's spelling, and the shape of fs kept.
%! fs = [8000 11025; 16000 22050; 44100 48000];
%! bark = 1.0674 * sqrt ((2 / pi) * atan (0.06583 * fs / 1000)) - 0.1916;
%! erb = 0.7446 * sqrt ((2 / pi) * atan (0.1418 * fs / 1000)) + 0.03237;
%! cases = {{}, bark; {"bark"}, bark; {"BARK"}, bark; {"Bark"}, bark; {"erb"}, erb; {"ERB"}, erb};
%! for c = 1:rows (cases)
%!   got = tolvane_lambda (fs, cases{c, 1}{:});
%!   assert (size (got), size (fs));
%!   assert (got, cases{c, 2}, 4 * eps);
%! endfor
%! ## The values users quote: about 0.576 at 16 kHz and 0.756 at 44.1 kHz on the Bark scale.
%! assert (tolvane_lambda (16000), 0.5756, 5e-4);
%! assert (tolvane_lambda (44100), 0.7564, 5e-4);
%! assert (tolvane_lambda (int32 (16000)), tolvane_lambda (16000));
%! assert (class (tolvane_lambda (single (16000))), "double");
%! assert (size (tolvane_lambda (zeros (0, 3) + 1)), [0 3]);

%!error <needs the sampling rate> tolvane_lambda ()
%!error id=tolvane:notEnoughInputs tolvane_lambda ()
%!error id=tolvane:tooManyInputs tolvane_lambda (16000, "bark", 1)
%!error id=tolvane:fsNotPositive tolvane_lambda (0)
%!error id=tolvane:fsNotPositive tolvane_lambda ([16000 -1])
%!error id=tolvane:fsNotPositive tolvane_lambda (NaN)
%!error id=tolvane:fsNotPositive tolvane_lambda (Inf)
%!error id=tolvane:fsNotPositive tolvane_lambda (16000i)
%!error id=tolvane:fsNotPositive tolvane_lambda ("16000")
%!error id=tolvane:fsNotPositive tolvane_lambda ({16000})
%!error id=tolvane:scaleUnknown tolvane_lambda (16000, "mel")
%!error id=tolvane:scaleUnknown tolvane_lambda (16000, 2)
