"""The compiled functions: the all-pass cascade and what is made of its taps, on the kernel the
Octave modules run, called as their gateways call it, so that the results are their bits."""

import numpy as np

from . import _args
from . import _core

_F8 = _args.FLOAT64
_BYTES = _F8.itemsize


def cascade(x, order, lam, zi=None, *, taps=False):
    """Runs a signal through a cascade of first-order all-pass sections; returns its state.

    Each of the `order` sections is the all-pass filter
    ``D(z) = (z^-1 - lam) / (1 - lam z^-1)``, ``y[n] = (lam*y[n-1] + u[n-1]) - lam*u[n]``,
    each product and sum rounded once in that order, and section k takes the output of
    section k - 1 as its input: tap 0 is the signal, tap k the output of section k. The
    results are the same bits on every platform, code path and thread count, and the bits of
    the Octave function ``tolvane``.

    Parameters
    ----------
    x : array_like, 1-D
        The signal: float64 values, a float64 array or Python numbers (an array of another
        dtype is refused, as the Octave function refuses all but double).
    order : int
        The number of sections, a whole number from 0 to 2147483646 (a float with a whole
        value is taken).
    lam : float
        The coefficient of every section. |lam| < 1 is the useful range; 0.57 at 16 kHz is
        close to the Bark scale (see `warp_lambda`). For |lam| > 1 each section is unstable.
    zi : array_like, shape (order + 1,), optional
        The state to start from, as an earlier call returned it: float64 values, as x. None
        starts from rest.
    taps : bool, keyword-only
        Also return every tap after every sample.

    Returns
    -------
    zf : ndarray, shape (order + 1,)
        The final state: ``zf[k]`` is the value last seen at tap k, so ``zf[0]`` is the last
        sample and ``zf[order]`` the cascade's last output. Passed as `zi` to the next call
        it continues the stream, with the bits of one call on the whole signal; `filter` and
        `iir` take it as theirs.
    T : ndarray, shape (len(x), order + 1)
        Only with ``taps=True``: ``T[n, k]`` is the value at tap k after sample n, so
        ``T[:, k]`` is what k sections of ``lfilter([-lam, 1], [1, -lam], x)`` give from
        rest, to the last bit. Fortran order: each tap's samples lie together.

    Raises
    ------
    TypeError
        `x` or `zi` is not float64 values (an array of another dtype, such as float32, int or
        bool; complex values, strings, objects, None); `order` or `lam` is not a real number
        (bool, complex, a string, None).
    ValueError
        `x` is not 1-D; `order` is not a whole number from 0 to 2147483646; `lam` is not a
        scalar; `zi` does not have shape (order + 1,).
    MemoryError
        The taps would take more than this machine's physical memory.

    Examples
    --------
    An impulse, seen at the taps of three sections:

    >>> import numpy as np
    >>> import tolvane
    >>> print(tolvane.cascade([1.0], 3, 0.5))
    [ 1.    -0.5    0.25  -0.125]

    A signal in blocks, each call carrying the state to the next, gives the bits of one call:

    >>> x = np.random.default_rng(1).standard_normal(1600)
    >>> z = None
    >>> for block in np.split(x, 10):
    ...     z = tolvane.cascade(block, 20, 0.57, z)
    >>> np.array_equal(z, tolvane.cascade(x, 20, 0.57))
    True

    The taps are the sections' outputs, each one an ordinary first-order filter:

    >>> from scipy.signal import lfilter
    >>> zf, T = tolvane.cascade(x, 2, 0.57, taps=True)
    >>> T.shape
    (1600, 3)
    >>> np.array_equal(T[:, 1], lfilter([-0.57, 1], [1, -0.57], x))
    True
    """
    # Arguments already in the kernel's form run at once; any others are checked and
    # converted here, and then are.
    result = _core.cascade(x, order, lam, zi, taps)
    if result is not NotImplemented:
        return result
    n = _args.order(order)
    lam_value = _args.scalar(lam, "lam", 0.57)
    signal = _args.doubles(x, "x")
    if signal.ndim != 1:
        raise ValueError(f"x must be a 1-D signal, not an array of shape {signal.shape}; "
                         f"filter() takes channels along any axis")
    length = n + 1
    state = None
    if zi is not None:
        start = _args.doubles(zi, "zi")
        if start.shape != (length,):
            raise ValueError(f"zi must have shape ({length},), order + 1 for order {n}, as an "
                             f"earlier call's zf has; got shape {start.shape}")
        state = _args.kernel_form(start)
    count = signal.shape[0]
    if taps:
        _args.require_memory((count + 1) * length * _BYTES + _args.copy_bytes(signal),
                             f"the taps, {count} x {length} doubles,",
                             "pass the signal in shorter blocks, carrying the state")
    else:
        _args.require_memory(length * _BYTES + _args.copy_bytes(signal),
                             f"the state, {length} doubles,")
    return _core.cascade(_args.kernel_form(signal), n, lam_value, state, bool(taps))


def _coefficients(value, name, what):
    coefficients = _args.vector(value, name, what)
    if coefficients.shape[0] > _args.ORDER_MAX + 1:
        raise ValueError(f"{name} must hold at most {_args.ORDER_MAX + 1} coefficients "
                         f"(order {_args.ORDER_MAX}), not {coefficients.shape[0]}")
    return coefficients


def _channels(x, axis, length, extra=0):
    """x as rows of channels, after checking that its results and scratch fit in memory."""
    signal = _args.doubles(x, "x")
    layout = _args.Layout(signal, axis, "x")
    _args.require_memory(
        (layout.channels * (layout.count + length) + extra) * _BYTES
        + _args.copy_bytes(layout.moved),
        f"the state, {layout.channels} channels x {length},")
    return layout


def filter(b, lam, x, zi=None, axis=-1):
    """The warped FIR filter: at every sample, the taps of a cascade weighted by `b`, summed.

    ``y[n] = b[0]*tap0[n] + b[1]*tap1[n] + ... + b[N]*tapN[n]`` over the taps of
    ``cascade(x, N, lam)``, N = len(b) - 1, summed with k ascending, each product and sum
    rounded once: the bits of the Octave function ``tolvane_filter``, and of ``T @ b`` summed
    in that order over the taps T, without making them. With ``lam = 0`` it is
    ``lfilter(b, 1, x)`` but for the order of the sums.

    Parameters
    ----------
    b : array_like, 1-D
        The N + 1 coefficients: float64 values, as x (a scalar counts as one). Empty gives y
        of zeros.
    lam : float
        The coefficient of every section.
    x : array_like
        The signal, along `axis` of an array of any number of dimensions; every other index
        is a channel of its own. Its values are float64: a float64 array in any layout or
        byte order, or Python numbers (an array of another dtype is refused, as the Octave
        function refuses all but double).
    zi : array_like, optional
        The state to start from, float64 values as x: x's shape with `axis` replaced by
        len(b), each channel's state the cascade's own (`cascade`'s zf for one channel). None
        starts from rest and returns y alone.
    axis : int, optional
        The axis the signal runs along, the last by default.

    Returns
    -------
    y : ndarray
        The filtered signal, float64, with x's shape.
    zf : ndarray
        Only when `zi` is given: the final state, of zi's shape. Passed as the next call's
        zi it continues the stream, with the bits of one call on the whole signal.

    Raises
    ------
    TypeError
        `b`, `x` or `zi` is not float64 values (an array of another dtype, complex values,
        strings, None); `lam` is not a real number (bool, complex, a string); `axis` is not an
        integer.
    ValueError
        `b` has more than one dimension; `lam` is not a scalar; `x` is a scalar; `axis` is
        out of range (AxisError); `zi` does not have the shape above.
    MemoryError
        The output and state would take more than this machine's physical memory.

    Examples
    --------
    >>> import numpy as np
    >>> import tolvane
    >>> x = np.random.default_rng(2).standard_normal((2, 16000))   # two channels, rows
    >>> b = [1, -0.5, 0.25]
    >>> y = tolvane.filter(b, 0.57, x)
    >>> y.shape
    (2, 16000)

    The same in 10 ms blocks, carrying the state:

    >>> z = np.zeros((2, 3))
    >>> parts = []
    >>> for block in np.split(x, 100, axis=1):
    ...     part, z = tolvane.filter(b, 0.57, block, z)
    ...     parts.append(part)
    >>> np.array_equal(np.concatenate(parts, axis=1), y)
    True

    The state is the cascade's, and at lam = 0 the filter is an ordinary FIR filter:

    >>> np.array_equal(z[0], tolvane.cascade(x[0], 2, 0.57))
    True
    >>> from scipy.signal import lfilter
    >>> np.allclose(tolvane.filter(b, 0, x), lfilter(b, 1, x))
    True
    """
    coefficients = _coefficients(b, "b", "order + 1 coefficients")
    lam_value = _args.scalar(lam, "lam", 0.57)
    length = coefficients.shape[0]
    layout = _channels(x, axis, length)
    states = layout.state(zi, length, "zi", f"len(b) = {length}")
    rows = layout.rows()
    y = np.empty((layout.channels, layout.count))
    _core.filter(coefficients, lam_value, rows, states, y)
    out = layout.back(y, layout.count)
    return out if zi is None else (out, layout.back(states, length))


def iir(b, a, lam, x, zi=None, axis=-1):
    """The warped pole-zero filter B(D)/A(D): lfilter(b, a, x) with every delay an all-pass D.

    One cascade of N = max(len(a), len(b)) - 1 sections carries ``w = x / A(D)``, solved
    exactly at each sample, and ``y = B(D) w``. A is taken as given, scaled by what it weighs
    the present sample with, ``a[0] - a[1]*lam + a[2]*lam**2 - ...``. The bits are those of
    the Octave function ``tolvane_iir``; with ``a = 1`` they are `filter`'s.

    Parameters
    ----------
    b : array_like, 1-D
        Numerator coefficients, ``B(D) = b[0] + b[1] D + ...``, float64 values as x; empty is
        B = 0.
    a : array_like, 1-D
        Denominator coefficients, float64 values as x, not empty, ``a[0]`` nonzero.
    lam : float
        The coefficient of every section.
    x : array_like
        The signal along `axis` of an array of any number of dimensions; every other index is
        a channel of its own. Its values are float64: a float64 array in any layout or byte
        order, or Python numbers (an array of another dtype is refused, as the Octave function
        refuses all but double).
    zi : array_like, optional
        The taps to start from, float64 values as x: x's shape with `axis` replaced by
        max(len(a), len(b)), the cascade's own state (tap 0 is w). None starts from rest and
        returns y alone.
    axis : int, optional
        The axis the signal runs along, the last by default.

    Returns
    -------
    y : ndarray
        The filtered signal, float64, with x's shape.
    zf : ndarray
        Only when `zi` is given: the final taps, of zi's shape.

    Raises
    ------
    TypeError
        `b`, `a`, `x` or `zi` is not float64 values (an array of another dtype, complex
        values, strings, None); `lam` is not a real number (bool, complex, a string); `axis` is
        not an integer.
    ValueError
        `b` or `a` has more than one dimension; `a` is empty or ``a[0]`` is 0; A(D) gives the
        present sample no weight, so the filter has no causal solution; `lam` is not a
        scalar; `x` is a scalar; `axis` is out of range; `zi` does not have the shape above.
    MemoryError
        The output and state would take more than this machine's physical memory.

    Examples
    --------
    Warped linear prediction's residual, and the signal made again from it by 1/A(D):

    >>> import numpy as np
    >>> import tolvane
    >>> x = np.random.default_rng(3).standard_normal(4000)
    >>> a, g = tolvane.lpc(x, 12, 0.57)
    >>> e = tolvane.filter(a, 0.57, x)
    >>> y = tolvane.iir(1, a, 0.57, e)
    >>> bool(np.max(np.abs(y - x)) < 1e-12)
    True

    With a = 1 it is the warped FIR filter, to the bit:

    >>> np.array_equal(tolvane.iir([1, 0.5], 1, 0.57, x), tolvane.filter([1, 0.5], 0.57, x))
    True
    """
    numerator = _coefficients(b, "b", "numerator coefficients")
    denominator = _coefficients(a, "a", "denominator coefficients")
    if denominator.shape[0] == 0:
        raise ValueError("a must hold at least a[0], which scales the filter as in lfilter(); "
                         "use 1 for a warped FIR filter")
    lam_value = _args.scalar(lam, "lam", 0.57)
    length = max(numerator.shape[0], denominator.shape[0])
    if length > _args.ORDER_MAX + 1:
        raise ValueError(f"b and a must hold at most {_args.ORDER_MAX + 1} coefficients "
                         f"(order {_args.ORDER_MAX}), not {length}")
    layout = _channels(x, axis, length, _core.iir_work_size(length - 1))
    states = layout.state(zi, length, "zi", f"max(len(a), len(b)) = {length}")
    if denominator[0] == 0:
        raise ValueError("a[0] must be nonzero, as in lfilter(): it scales the filter")
    if _core.loop_gain(denominator, lam_value) == 0:
        raise ValueError(f"a with lam {lam_value!r} makes A(D) weigh the present sample by "
                         f"a[0] - a[1]*lam + a[2]*lam**2 - ... = 0, so the filter has no "
                         f"causal solution (the converted filter's first denominator "
                         f"coefficient is 0)")
    rows = layout.rows()
    y = np.empty((layout.channels, layout.count))
    _core.iir(numerator, denominator, lam_value, rows, states, y)
    out = layout.back(y, layout.count)
    return out if zi is None else (out, layout.back(states, length))


def acorr(x, order, lam, axis=-1):
    """The warped autocorrelation of each frame: its correlation with every tap, from rest.

    ``r[k] = x[0]*tapk[0] + x[1]*tapk[1] + ... + x[n-1]*tapk[n-1]`` over the taps of
    ``cascade(x, order, lam)``, summed in sample order, each product and sum rounded once:
    the first step of warped linear prediction, and the bits of the Octave function
    ``tolvane_acorr``. At lam = 0, ``r[k]`` is the plain autocorrelation at lag k.

    Parameters
    ----------
    x : array_like
        The frames: each runs along `axis`, every other index is a frame of its own. Its
        values are float64: a float64 array in any layout or byte order, or Python numbers
        (an array of another dtype is refused, as the Octave function refuses all but double).
    order : int
        The highest lag, a whole number from 0 to 2147483646.
    lam : float
        The coefficient of every section.
    axis : int, optional
        The axis the frames run along, the last by default.

    Returns
    -------
    r : ndarray
        x's shape with `axis` replaced by order + 1: ``r[..., k]`` (along `axis`) is lag k,
        ``r[..., 0]`` the frame's energy. A frame of no samples gives zeros.

    Raises
    ------
    TypeError
        `x` is not float64 values (an array of another dtype, complex values, strings, None);
        `order` or `lam` is not a real number (bool, complex, a string); `axis` is not an
        integer.
    ValueError
        `order` is not a whole number from 0 to 2147483646; `lam` is not a scalar; `x` is a
        scalar; `axis` is out of range.
    MemoryError
        The result would take more than this machine's physical memory.

    Examples
    --------
    >>> import numpy as np
    >>> import tolvane
    >>> x = np.random.default_rng(4).standard_normal(512)
    >>> r = tolvane.acorr(x, 12, 0.57)
    >>> r.shape
    (13,)
    >>> zf, T = tolvane.cascade(x, 12, 0.57, taps=True)
    >>> np.allclose(r, T.T @ x)       # the same sums, but for their order
    True

    Many frames, one a row, in one call; at lam = 0 the ordinary autocorrelation:

    >>> frames = x.reshape(4, 128)
    >>> tolvane.acorr(frames, 12, 0.57).shape
    (4, 13)
    >>> np.allclose(tolvane.acorr(x, 2, 0), [x @ x, x[1:] @ x[:-1], x[2:] @ x[:-2]])
    True
    """
    n = _args.order(order)
    lam_value = _args.scalar(lam, "lam", 0.57)
    signal = _args.doubles(x, "x")
    layout = _args.Layout(signal, axis, "x")
    lags = n + 1
    work = _core.lpc_work_size(n, layout.channels)
    _args.require_memory((layout.channels * lags + work) * _BYTES
                         + _args.copy_bytes(layout.moved),
                         f"r, {layout.channels} frames x {lags} lags,")
    rows = layout.rows()
    r = np.empty((layout.channels, lags))
    _core.acorr(rows, n, lam_value, r)
    return layout.back(r, lags)


def lpc(x, order, lam, axis=-1):
    """Warped linear prediction of each frame by the autocorrelation method.

    Each frame's sums ``acorr(x, order, lam)`` are divided by its length N, as ordinary LPC
    normalises its biased autocorrelation, and the Levinson-Durbin recursion runs on them,
    each product, sum and quotient rounded once: the bits of the Octave function
    ``tolvane_lpc``. ``a = [1, a1, ..., a_order]`` is the warped inverse filter:
    ``filter(a, lam, x)`` leaves the prediction error, white on the warped axis, and g is
    that error's variance. At lam = 0 it is ordinary linear prediction.

    A silent frame, and a frame of no samples, predict nothing: ``a = [1, 0, ..., 0]``,
    ``g = 0``. A step whose error would be 0 or less is not taken and ends the frame's
    recursion, so a stays minimum phase; a NaN in a frame makes its a[1:] and g NaN.

    Parameters
    ----------
    x : array_like
        The frames: each runs along `axis`, every other index is a frame of its own. Its
        values are float64: a float64 array in any layout or byte order, or Python numbers
        (an array of another dtype is refused, as the Octave function refuses all but double).
        Windowing them is the caller's job.
    order : int
        The predictor's order p, a whole number from 0 to 2147483646; it may exceed the
        frame's length.
    lam : float
        The coefficient of every section; `warp_lambda` gives the fit to the Bark or ERB scale.
    axis : int, optional
        The axis the frames run along, the last by default.

    Returns
    -------
    a : ndarray
        x's shape with `axis` replaced by order + 1: each frame's coefficients, ``a[0] = 1``.
    g : ndarray or numpy.float64
        x's shape without `axis`: each frame's prediction error variance (a NumPy scalar for
        a 1-D x).

    Raises
    ------
    TypeError
        `x` is not float64 values (an array of another dtype, complex values, strings, None);
        `order` or `lam` is not a real number (bool, complex, a string); `axis` is not an
        integer.
    ValueError
        `order` is not a whole number from 0 to 2147483646; `lam` is not a scalar; `x` is a
        scalar; `axis` is out of range.
    MemoryError
        The result would take more than this machine's physical memory.

    Examples
    --------
    Frames of 20 ms at 16 kHz, one a row, each windowed:

    >>> import numpy as np
    >>> from scipy.signal import lfilter
    >>> import tolvane
    >>> x = lfilter([1], [1, -1.8, 0.9], np.random.default_rng(5).standard_normal(16000))
    >>> frames = x.reshape(50, 320) * np.hanning(320)
    >>> lam = tolvane.warp_lambda(16000)
    >>> a, g = tolvane.lpc(frames, 12, lam)
    >>> a.shape, g.shape
    ((50, 13), (50,))
    >>> e = tolvane.filter(a[0], lam, frames[0])     # frame 0's residual

    A silent frame:

    >>> a, g = tolvane.lpc(np.zeros(320), 4, lam)
    >>> print(a, g)
    [1. 0. 0. 0. 0.] 0.0
    """
    n = _args.order(order)
    lam_value = _args.scalar(lam, "lam", 0.57)
    signal = _args.doubles(x, "x")
    layout = _args.Layout(signal, axis, "x")
    lags = n + 1
    work = _core.lpc_work_size(n, layout.channels)
    _args.require_memory((layout.channels * (lags + 1) + work) * _BYTES
                         + _args.copy_bytes(layout.moved),
                         f"a, {layout.channels} frames x {lags} coefficients,")
    rows = layout.rows()
    coefficients = np.empty((layout.channels, lags))
    errors = np.empty(layout.channels)
    _core.lpc(rows, n, lam_value, coefficients, errors)
    g = errors.reshape(layout.moved.shape[:-1])
    return layout.back(coefficients, lags), (g[()] if g.ndim == 0 else g)
