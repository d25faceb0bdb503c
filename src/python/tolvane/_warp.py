"""The warped sequence of a signal and Prony's method on it, as the toolbox's m-code functions
tolvane_warp and tolvane_prony compute them: the sequence from the kernel's warped FIR filter,
so that it has the Octave function's bits, and the fit in NumPy, to rounding."""

import math
import warnings

import numpy as np
from numpy.lib.stride_tricks import sliding_window_view

from . import _args
from . import _core

_BYTES = _args.FLOAT64.itemsize

# The fit's growth of the warped sequence, as tolvane_prony grows it: steps of at least this
# many samples, at most this many steps.
_LEAST_STEP = 32
_MOST_STEPS = 128

# Rows of the least-squares problem reduced at once, at least.
_ROWS_AT_ONCE = 4096


def warp(x, lam, n, axis=-1):
    """The frequency-warped sequence of a signal: its coefficients in powers of D.

    The first `n` coefficients of the sequence c with
    ``c[0] + c[1]*D + c[2]*D**2 + ... = x[0] + x[1]*z^-1 + x[2]*z^-2 + ...``, where
    ``D(z) = (z^-1 - lam) / (1 - lam z^-1)`` is the section the package cascades. The warped
    FIR filter c is then the ordinary FIR filter x: ``filter(c, lam, s)`` is
    ``lfilter(x, 1, s)`` to rounding, once n is long enough that the coefficients left out
    have vanished (within about ``1.25*len(x)*(1 + |lam|)/(1 - |lam|)`` samples, relatively
    more for a short x). For 0 < lam < 1 the low frequencies of x are spread over more of
    c's axis. `prony` fits a warped filter to an impulse response this way.

    Since ``z^-1 = (D + lam) / (1 + lam D)``, a section with the coefficient -lam in D, c is
    the impulse response of the warped FIR filter x at -lam, and each sequence of c is the
    bits of ``filter(x, -lam, impulse)`` for an impulse of n samples, those of the Octave
    function ``tolvane_warp``. At lam = 0, c is x cut or padded with zeros to n samples;
    ``warp(c, -lam, len(x))`` gives x again, to rounding, where c held the whole sequence.

    Parameters
    ----------
    x : array_like
        The signal, along `axis` of an array of any number of dimensions; every other index
        is a sequence of its own. Its values are float64: a float64 array in any layout or
        byte order, or Python numbers (an array of another dtype is refused, as the Octave
        function refuses all but double). A signal of no samples warps to zeros.
    lam : float
        The coefficient of every section; |lam| < 1 for a sequence that decays.
    n : int
        The number of coefficients, a whole number of at least 1 (a float with a whole value
        is taken).
    axis : int, optional
        The axis the signal runs along, the last by default.

    Returns
    -------
    c : ndarray
        x's shape with `axis` replaced by n, float64.

    Raises
    ------
    TypeError
        `x` is not float64 values (an array of another dtype, complex values, strings, None);
        `lam` or `n` is not a real number (bool, complex, a string); `axis` is not an integer.
    ValueError
        `lam` is not a scalar; `n` is not a whole number of at least 1; `x` is a scalar;
        `axis` is out of range (AxisError); x holds more than 2147483647 samples along it.
    MemoryError
        c would take more than this machine's physical memory.

    Examples
    --------
    A short FIR filter as a warped one, and back:

    >>> import numpy as np
    >>> from scipy.signal import lfilter
    >>> import tolvane
    >>> x = [1, -0.6, 0.25, 0.1]
    >>> c = tolvane.warp(x, 0.7, 200)             # 200 coefficients: the tail is gone
    >>> s = np.random.default_rng(11).standard_normal(1000)
    >>> bool(np.max(np.abs(tolvane.filter(c, 0.7, s) - lfilter(x, 1, s))) < 1e-14)
    True
    >>> bool(np.max(np.abs(tolvane.warp(c, -0.7, 4) - x)) < 1e-15)
    True

    Each sequence is the warped FIR filter x at -lam run on an impulse, to the bit:

    >>> X = np.random.default_rng(12).standard_normal((3, 16))   # three sequences, rows
    >>> C = tolvane.warp(X, 0.57, 100)
    >>> C.shape
    (3, 100)
    >>> impulse = np.zeros(100)
    >>> impulse[0] = 1
    >>> np.array_equal(C[1], tolvane.filter(X[1], -0.57, impulse))
    True
    >>> print(tolvane.warp([1, 2, 3], 0, 5))
    [1. 2. 3. 0. 0.]
    """
    signal = _args.doubles(x, "x")
    lam_value = _args.scalar(lam, "lam", 0.57)
    count = _args.count(n, "n", 200, "coefficients")
    layout = _args.Layout(signal, axis, "x")
    length = layout.count
    if length > _args.ORDER_MAX + 1:
        raise ValueError(f"x must hold at most {_args.ORDER_MAX + 1} samples along axis "
                         f"{layout.axis}, the longest warped FIR filter the kernel runs, not "
                         f"{length}")
    # c, the impulse and one sequence's state.
    _args.require_memory((layout.channels * count + count + length) * _BYTES
                         + _args.copy_bytes(layout.moved),
                         f"c, {layout.channels} sequences x {count} coefficients,")
    rows = layout.rows()
    impulse = np.zeros((1, count))
    impulse[0, 0] = 1.0
    state = np.empty((1, length))
    c = np.empty((layout.channels, count))
    # Each sequence is its own filter's coefficients: filter's kernel call, one a sequence.
    for k in range(layout.channels):
        state.fill(0.0)
        _core.filter(rows[k], -lam_value, impulse, state, c[k:k + 1])
    return layout.back(c, count)


def _sum_in_order(v):
    """v's sum, added from the first element on, as Octave's sum adds: the stopping test of
    the warped sequence sees tolvane_prony's numbers."""
    return float(np.cumsum(v)[-1]) if v.shape[0] else 0.0


def _lengths(count, lam):
    """The warped sequence's first length, its step and its longest, for an h of count samples
    and lam not 0."""
    # D^m, the warped image of h's sample m, spreads its energy over m(1 - |lam|)/(1 + |lam|)
    # to m(1 + |lam|)/(1 - |lam|) samples, by frequency: after that every sample has arrived.
    arrived = math.ceil(count * (1 + abs(lam)) / (1 - abs(lam)))
    step = max(math.ceil(arrived / 8), _LEAST_STEP)
    length = step * math.ceil(arrived / step)
    return length, step, length + _MOST_STEPS * step


def _warped(h, lam):
    """The warped sequence of h, its first length and then steps until the last step holds at
    most eps^2 of the energy of all; h itself at lam = 0."""
    if lam == 0:
        return h
    length, step, _ = _lengths(h.shape[0], lam)
    state = np.zeros((1, h.shape[0]))
    impulse = np.zeros((1, length))
    impulse[0, 0] = 1.0
    first = np.empty((1, length))
    _core.filter(h, -lam, impulse, state, first)
    first = first[0]
    energy = _sum_in_order(first * first)
    tail = first[length - step:]
    last = _sum_in_order(tail * tail)
    # The blocks carry the filter's state: the bits of one call on the whole length.
    blocks = [first]
    silence = np.zeros((1, step))
    threshold = np.finfo(float).eps ** 2
    steps = 0
    while last > threshold * energy and steps < _MOST_STEPS:
        more = np.empty((1, step))
        _core.filter(h, -lam, silence, state, more)
        more = more[0]
        last = _sum_in_order(more * more)
        energy = energy + last
        steps += 1
        blocks.append(more)
    return np.concatenate(blocks)


def _predictor(c, nb, na):
    """-a[1:] of the least-squares linear predictor of c[i] from c[i-1], ..., c[i-na] for
    i = nb+1 .. len(c)-1, c zero before its start: the rows [lags, c[i]] reduced by QR a block
    at a time, so that the work holds a block and R, not len(c) x na doubles."""
    padded = np.concatenate([np.zeros(na), c])
    # Row i of the windows is c[i-na], ..., c[i].
    windows = sliding_window_view(padded, na + 1)
    at_once = max(_ROWS_AT_ONCE, 4 * na)
    r = np.zeros((0, na + 1))
    for first in range(nb + 1, c.shape[0], at_once):
        w = windows[first:first + at_once]
        block = np.concatenate([w[:, na - 1::-1], w[:, na:]], axis=1)
        r = np.linalg.qr(np.concatenate([r, block]), mode="r")
    square = r[:na, :na]
    right = r[:na, na]
    with np.errstate(all="ignore"):
        rcond = 1 / np.linalg.cond(square, 1)
    if not rcond + 1 != 1:
        warnings.warn(f"the least-squares problem for a is singular to working precision "
                      f"(rcond = {rcond:.3g}), so a is not to be trusted: take a lower na, or "
                      f"warp", RuntimeWarning, stacklevel=3)
    try:
        # LU of a triangular matrix pivots nowhere: this is back substitution.
        return np.linalg.solve(square, right)
    except np.linalg.LinAlgError:
        # A zero on R's diagonal: the least-norm solution, as Octave's backslash falls back to.
        return np.linalg.lstsq(square, right, rcond=None)[0]


def prony(h, nb, na, lam):
    """A warped pole-zero filter fitted to an impulse response by Prony's method.

    Fits ``B(D)/A(D)``, with ``D(z) = (z^-1 - lam) / (1 - lam z^-1)``, ``len(b) = nb + 1``
    and ``a[0] = 1``, to the impulse response h, so that ``iir(b, a, lam, impulse)``
    approximates h. On the warped axis the fit spends its poles as the warping spreads the
    frequencies: for 0 < lam < 1 more of them low, where an ordinary fit (lam = 0) of the same
    order has too few to follow a response drawn on a logarithmic frequency axis. The results
    agree with the Octave function ``tolvane_prony`` to rounding.

    The fit is Prony's method on the warped sequence c of h (`warp`), whose ordinary
    ``B(z)/A(z)`` is the warped ``B(D)/A(D)`` of h:

    - a[1:] minimises the sum over i = nb+1 .. N-1 of
      ``(c[i] + a[1]*c[i-1] + ... + a[na]*c[i-na])**2``, c zero before its start, by a QR
      factorisation a block of rows at a time;
    - b is the first nb + 1 samples of ``lfilter(a, 1, c)``: where h came from such a
      filter, they are its b.

    At lam = 0, c is h itself, with no padding: Prony's method on h. Otherwise c is
    ``warp(h, lam, N)`` with N chosen as tolvane_prony chooses it: with L = len(h) and
    ``T = ceil(L*(1 + |lam|)/(1 - |lam|))``, N grows in steps of
    ``S = max(ceil(T/8), 32)`` samples from the least multiple of S at or above T, until the
    last S samples hold at most eps**2 of the energy of all N, or 128 steps have been taken.
    It costs L*N multiplications and additions in the kernel and about N*na**2 in the fit.

    Prony's method does not promise a stable A. The warped filter's poles in z are
    ``(s + lam)/(1 + lam*s)`` for the roots s of A, and for |lam| < 1 that map takes the unit
    disk onto itself, so the fit is stable exactly when ``np.all(np.abs(np.roots(a)) < 1)``.

    Parameters
    ----------
    h : array_like, 1-D
        The impulse response: finite float64 values, at least nb + na + 1 of them, a float64
        array or Python numbers (an array of another dtype is refused, as the Octave function
        refuses all but double).
    nb, na : int
        The orders of B and A, whole numbers from 0.
    lam : float
        The coefficient of every section, -1 < lam < 1.

    Returns
    -------
    b : ndarray, shape (nb + 1,)
        The numerator coefficients of B(D).
    a : ndarray, shape (na + 1,)
        The denominator coefficients of A(D), ``a[0] = 1``. An h of zeros gives b of zeros
        and ``a = [1, 0, ..., 0]``.

    Raises
    ------
    TypeError
        `h` is not float64 values (an array of another dtype, complex values, strings, None);
        `nb`, `na` or `lam` is not a real number (bool, complex, a string).
    ValueError
        `h` is not 1-D, holds NaN or inf, or holds fewer than nb + na + 1 samples; `nb` or
        `na` is not a whole number from 0; `lam` is not a scalar or not strictly between -1
        and 1.
    MemoryError
        The warped sequence and the fit's work would take more than this machine's physical
        memory.

    Warns
    -----
    RuntimeWarning
        The least-squares problem for a is singular to working precision, as it can be at
        lam = 0 for poles of a high order crowded near z = 1: a is then not to be trusted.

    Examples
    --------
    The impulse response of a warped pole-zero filter gives the filter back:

    >>> import numpy as np
    >>> import tolvane
    >>> lam = 0.766
    >>> a0 = [1, -1.2, 0.64]                       # poles at radius 0.8
    >>> impulse = np.zeros(3000)
    >>> impulse[0] = 1
    >>> h = tolvane.iir([1, 0.5], a0, lam, impulse)
    >>> b, a = tolvane.prony(h, 1, 2, lam)
    >>> print(b.round(10), a.round(10))
    [1.  0.5] [ 1.   -1.2   0.64]
    >>> bool(np.all(np.abs(np.roots(a)) < 1))     # stable
    True

    With na = 0 there is nothing to predict, and b is the warped sequence itself:

    >>> b, a = tolvane.prony(h, 3, 0, lam)
    >>> np.array_equal(b, tolvane.warp(h, lam, 4)), a
    (True, array([1.]))
    """
    response = _args.doubles(h, "h")
    if response.ndim != 1:
        raise ValueError(f"h must be a 1-D impulse response, not an array of shape "
                         f"{response.shape}")
    values = _args.kernel_form(response)
    bad = ~np.isfinite(values)
    if bad.any():
        where = int(np.argmax(bad))
        raise ValueError(f"h must be finite, but h[{where}] is {values[where]!r}")
    p = _args.order(nb, "nb", 4)
    q = _args.order(na, "na", 4)
    lam_value = _args.scalar(lam, "lam", 0.57)
    if not abs(lam_value) < 1:
        raise ValueError(f"lam must lie strictly between -1 and 1, where the warped sequence "
                         f"of h decays, not {lam_value!r}")
    count = values.shape[0]
    if count < p + q + 1:
        raise ValueError(f"h must hold at least nb + na + 1 = {p + q + 1} samples, for as "
                         f"many equations as a has unknowns; it holds {count}")

    if lam_value == 0:
        most = count
        sequence = 0
    else:
        length, step, most = _lengths(count, lam_value)
        # The blocks and their join, the impulse, a step of silence and the state.
        sequence = 2 * most + length + step + count
    rows = min(max(_ROWS_AT_ONCE, 4 * q), most - p - 1)
    # The padded sequence, and a block stacked on R and LAPACK's copy of it.
    fit = most + q + 3 * (rows + q + 1) * (q + 1) if q > 0 else 0
    _args.require_memory((sequence + fit) * _BYTES + _args.copy_bytes(response),
                         f"the warped sequence of h, up to {most} doubles,",
                         "take a shorter h, a lower na, or lam further from -1 and 1")

    c = _warped(values, lam_value)
    a = np.zeros(q + 1)
    a[0] = 1.0
    if q > 0 and c.any():
        a[1:] = -_predictor(c, p, q)
    b = np.convolve(a, c[:p + 1])[:p + 1]
    return b, a
