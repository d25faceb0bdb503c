## Tests of tolvane_iir in GNU Octave, run with: test tolvane_iir.tst (modules on the path).

%!test
%! y = tolvane_iir (1, [1 -0.5], 0.3, [1 0 0 0]);
%! assert (size (y), [1 4]);
