## Tests of tolvane_filter in GNU Octave, run with: test tolvane_filter.tst (modules on the path).

%!function [y, s] = ref_filter (b, lambda, x, s)
%!  ## The warped FIR filter written out in m-code, one channel: the cascade section by
%!  ## section, and the weighted sum of the taps with k ascending from the first product.
%!  order = numel (b) - 1;
%!  y = zeros (size (x));
%!  for i = 1:numel (x)
%!    a = x(i);
%!    acc = b(1) * a;
%!    for j = 1:order
%!      t = (lambda * s(j+1) + s(j)) - lambda * a;
%!      s(j) = a;
%!      a = t;
%!      acc = acc + b(j+1) * a;
%!    endfor
%!    if (order >= 0)
%!      s(order+1) = a;
%!      y(i) = acc;
%!    endif
%!  endfor
%!endfunction

%!function assert_bits (got, want, label)
%!  if (! isequal (size (got), size (want)) || ! isa (got, "double"))
%!    error ("%s: got %s %s, want %s double", label, mat2str (size (got)), class (got), mat2str (size (want)));
%!  endif
%!  same = typecast (got(:), "uint64") == typecast (want(:), "uint64") | (isnan (got(:)) & isnan (want(:)));
%!  k = find (! same, 1);
%!  if (! isempty (k))
%!    error ("%s: element %d: got %.17g (%s), want %.17g (%s)", label, k, got(k), num2hex (got(k)), want(k), num2hex (want(k)));
%!  endif
%!endfunction

## Against the m-code filter and against the sums over tolvane's taps, bit for bit
%!test
%! randn ("seed", 21);
%! for order = [0 1 4 20 70]
%!   for n = [1 9 700]
%!     b = randn (1, order + 1);
%!     x = randn (n, 1);
%!     s0 = randn (1, order + 1);
%!     label = sprintf ("order %d, %d samples", order, n);
%!     [want_y, want_s] = ref_filter (b, 0.57, x, s0);
%!     [y, s] = tolvane_filter (b, 0.57, x, s0);
%!     assert_bits (y, want_y, label);
%!     assert_bits (s, want_s, ["state, " label]);
%!     [~, T] = tolvane (x, order, 0.57, s0);
%!     acc = b(1) * T(:, 1);
%!     for k = 2:order + 1
%!       acc = acc + b(k) * T(:, k);
%!     endfor
%!     assert_bits (y, acc, ["sums over the taps, " label]);
%!   endfor
%! endfor

%!test
%! ## Shapes: y takes x's; a matrix is one channel a column; the state, as filter's zi.
%! randn ("seed", 2);
%! b = randn (1, 6); x = randn (300, 3); S = randn (6, 3);
%! [y, s] = tolvane_filter (b, -0.3, x, S);
%! assert (size (y), [300 3]); assert (size (s), [6 3]);
%! for c = 1:3
%!   [yc, sc] = ref_filter (b, -0.3, x(:, c), S(:, c).');
%!   assert_bits (y(:, c), yc, sprintf ("channel %d", c));
%!   assert_bits (s(:, c), sc.', sprintf ("state of channel %d", c));
%! endfor
%! assert_bits (tolvane_filter (b, -0.3, x(:, 1).'), ref_filter (b, -0.3, x(:, 1).', zeros (1, 6)), "row x");
%! assert_bits (tolvane_filter (b, -0.3, x(:, 1), []), ref_filter (b, -0.3, x(:, 1), zeros (1, 6)), "state []");
%! assert_bits (tolvane_filter (b, -0.3, x(:, 1), S(:, 1)), ref_filter (b, -0.3, x(:, 1), S(:, 1).'), "state as a column");
%! ## One channel's state is read as tolvane reads its own: the first order + 1 elements of
%! ## any array that holds them, and the final state is a row of order + 1 whatever it was.
%! [y0, s0] = ref_filter (b, -0.3, x(:, 1), S(:, 1).');
%! for given = {[S(:, 1); 9; -9], S(:, 1:2), reshape(S(:, 1:2), 3, 4), reshape(S(:, 1), 1, 1, 6)}
%!   [y, s] = tolvane_filter (b, -0.3, x(:, 1), given{1});
%!   label = sprintf ("state of size %s", mat2str (size (given{1})));
%!   assert_bits (y, y0, label);
%!   assert_bits (s, s0, [label ", final state"]);
%! endfor
%! [y, s] = tolvane_filter ([], 0.5, [1 2 3]);
%! assert_bits (y, [0 0 0], "empty b"); assert_bits (s, zeros (1, 0), "empty b, state");
%! [y, s] = tolvane_filter (b, 0.5, [], S(:, 1));
%! assert_bits (y, [], "empty x"); assert_bits (s, S(:, 1).', "empty x keeps the state");

%!test
%! ## Blocks carrying the state, and a stream passed between tolvane and tolvane_filter.
%! randn ("seed", 8);
%! b = randn (1, 17); x = randn (1, 5000);
%! [y_all, s_all] = tolvane_filter (b, 0.7, x);
%! [y1, s] = tolvane_filter (b, 0.7, x(1:1234));
%! s = tolvane (x(1235:2000), 16, 0.7, s);
%! [y3, s] = tolvane_filter (b, 0.7, x(2001:end), s);
%! assert_bits (y1, y_all(1:1234), "first block");
%! assert_bits (y3, y_all(2001:end), "after tolvane's block");
%! assert_bits (s, s_all, "carried state");

%!error id=tolvane:notEnoughInputs tolvane_filter (1, 0.5)
%!error id=tolvane:tooManyInputs tolvane_filter (1, 0.5, 1, 0, 1)
%!error id=tolvane:tooManyOutputs [a, b, c] = tolvane_filter (1, 0.5, 1)
%!error id=tolvane:bNotRealDouble tolvane_filter (single ([1 2]), 0.5, 1)
%!error id=tolvane:bNotRealDouble tolvane_filter ([1 2i], 0.5, 1)
%!error id=tolvane:bNotVector tolvane_filter (eye (2), 0.5, 1)
%!error id=tolvane:lambdaNotRealScalar tolvane_filter (1, [0.5 0.5], 1)
%!error id=tolvane:lambdaNotRealScalar tolvane_filter (1, "a", 1)
%!error id=tolvane:xNotRealDouble tolvane_filter (1, 0.5, int8 (1))
%!error id=tolvane:xNotRealDouble tolvane_filter (1, 0.5, sparse (1))
%!error id=tolvane:xNotMatrix tolvane_filter (1, 0.5, ones (2, 2, 2))
%!error id=tolvane:stateNotRealDouble tolvane_filter ([1 2], 0.5, 1, single ([0 0]))
%!error id=tolvane:stateTooShort tolvane_filter ([1 2], 0.5, 1, 0)
%!error id=tolvane:stateTooShort tolvane_filter ([1 2 3], 0.5, [1; 2], zeros (1, 1, 2))
%!error <state \(input 4\) has 1 elements, but order 1 \(numel\(b\) - 1\) needs 2 \(order \+ 1\), as the state an earlier call returned has$> tolvane_filter ([1 2], 0.5, 1, 0)
%!error id=tolvane:stateWrongSize tolvane_filter ([1 2], 0.5, ones (3, 2), [0 0])
%!error id=tolvane:stateWrongSize tolvane_filter ([1 2], 0.5, ones (3, 2), zeros (2, 3))
%!error <state \(input 4\) must be \(order \+ 1\) x channels = 2 x 2> tolvane_filter ([1 2], 0.5, ones (3, 2), [0 0])
%!error <b \(input 1\) must be a real, full double vector of coefficients, not a single array> tolvane_filter (single ([1 2]), 0.5, 1)
%!error <b \(input 1\) must be a vector of order \+ 1 coefficients, not an 8 x 2 array; usage: \[y, state\] = tolvane_filter\(b, lambda, x\[, state\]\)$> tolvane_filter (ones (8, 2), 0.5, 1)
%!error <got an 11 x 1 array$> tolvane_filter ([1 2], 0.5, ones (3, 2), zeros (11, 1))
%!error <got a 2 x 3 array$> tolvane_filter ([1 2], 0.5, ones (3, 2), zeros (2, 3))
%!error <not an int8 array; convert with double\(\); usage: \[y, state\] = tolvane_filter\(b, lambda, x\[, state\]\)$> tolvane_filter (1, 0.5, int8 (1))
%!error <not an array of 3 dimensions; usage: \[y, state\] = tolvane_filter\(b, lambda, x\[, state\]\)$> tolvane_filter (1, 0.5, ones (2, 2, 2))
## Arguments out of order: a class or shape error with the usage line
%!error <lambda \(input 2\) must be a real numeric scalar, such as 0.57, not a double array of 100 elements; usage: \[y, state\] = tolvane_filter\(b, lambda, x\[, state\]\)$> tolvane_filter ([1 0.5], ones (1, 100), 0.57)

## A call whose results and work no machine could hold fails at once, before it allocates.
%!error id=tolvane:stateTooLarge tolvane_filter (ones (1e6, 1), 0.5, zeros (2, 1e6))
