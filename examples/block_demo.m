## Runs a chirp through an 8-section warping cascade in blocks of 1000 samples, carrying the
## state from block to block, and checks it against one call on the whole signal.
fs = 16000;
t = (0:fs-1) / fs;
x = sin (2 * pi * (100 + 3000 * t) .* t);      # one second, 100 Hz rising to 6.1 kHz
order = 8;
lambda = 0.57;                                  # near Bark warping at 16 kHz

state = zeros (1, order + 1);
block = 1000;
for first = 1:block:numel (x)
  state = tolvane (x(first:min (first + block - 1, end)), order, lambda, state);
endfor

whole = tolvane (x, order, lambda);
printf ("cascade of %d sections, lambda = %.2f, %d samples in blocks of %d\n", order, lambda, numel (x), block);
printf ("tap %d: % .17g\n", [0:order; state]);
if (isequal (state, whole))
  printf ("block-by-block state equals one call on the whole signal, bit for bit\n");
else
  error ("block-by-block state differs from one call on the whole signal");
endif
