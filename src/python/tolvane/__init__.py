"""Frequency-warped signal processing on cascades of first-order all-pass sections.

Each section is ``D(z) = (z^-1 - lam) / (1 - lam z^-1)``; seen through a cascade's taps the
frequency axis is warped, for 0 < lam < 1 spreading the low frequencies over more of it.
The compiled functions run on the kernel of the Octave and MATLAB toolbox and give its
bits: `cascade` (the taps and state of a cascade), `filter` (the warped FIR filter), `iir`
(the warped pole-zero filter), `acorr` (the warped autocorrelation) and `lpc` (warped linear
prediction); `warp` (the warped sequence of a signal) runs on the warped FIR filter and gives
its bits too. `prony` (a warped pole-zero filter fitted to an impulse response), `freqz`,
`unwarp` and `warp_lambda` are in NumPy, as the toolbox's m-code functions are.

The arguments follow the Octave functions' rule for a class: signals, coefficients and states
are float64 (a float64 array in any layout, or Python numbers), and an array of another dtype,
float32, integer or bool, raises TypeError rather than being converted, as Octave refuses
single, integer and logical arrays; orders, lam, counts and rates may be of any integer or
floating type, but not bool.

Big calls may run on several threads, with the same bits as on one; the environment
variable TOLVANE_THREADS, read at each call, caps them (1 turns them off). The kernel runs
without the GIL, so Python threads calling these functions run at once.
"""

import atexit as _atexit

from . import _core
from ._kernel import acorr, cascade, filter, iir, lpc
from ._response import freqz, unwarp, warp_lambda
from ._version import __version__
from ._warp import prony, warp

__all__ = ["cascade", "filter", "iir", "acorr", "lpc", "warp", "prony", "freqz", "unwarp",
           "warp_lambda", "__version__"]

# The kernel's worker threads are joined before the interpreter goes, as the Octave modules
# join theirs when they are cleared.
_atexit.register(_core.stop_workers)
