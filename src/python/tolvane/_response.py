"""The functions the toolbox writes in m-code, in NumPy: the response of a warped filter, the
ordinary filter with that response, and the lambda that fits a hearing scale. Each computes
what its m-code function computes, operation for operation, so the two agree to rounding."""

import math
import warnings

import numpy as np

from . import _args


def _filter_coefficients(b, a):
    numerator = _args.vector(b, "b", "numerator coefficients")
    denominator = _args.vector(a, "a", "denominator coefficients")
    if denominator.shape[0] == 0:
        raise ValueError("a must not be empty: it needs a[0], which scales the filter")
    if denominator[0] == 0:
        raise ValueError("a[0] must be nonzero: it scales the filter")
    return numerator, denominator


def _horner(c, d):
    """c[0] + c[1]*d + c[2]*d**2 + ... by Horner's rule; zeros for no coefficients."""
    p = np.zeros(d.shape, dtype=complex)
    for coefficient in c[::-1]:
        p = p * d + coefficient
    return p


def freqz(b, a, lam, worN=512, fs=2 * math.pi):
    """The frequency response of the warped filter B(D)/A(D) that `iir` runs.

    The response at `worN` frequencies spread evenly over the upper half of the unit circle,
    as ``scipy.signal.freqz(b, a, worN, fs=fs)`` gives them, with every delay replaced by
    the all-pass section ``D(z) = (z^-1 - lam) / (1 - lam z^-1)``: at lam = 0 it is
    ``freqz(b, a)``, with ``a = 1`` the response of `filter`. It is evaluated as defined, with
    no filter run: on the unit circle D is the pure phase
    ``exp(-1j*(w + 2*atan2(lam*sin(w), (1 - lam) + 2*lam*sin(w/2)**2)))`` (at |lam| = 1 the
    constant -lam), and B(D) and A(D) follow by Horner's rule, which is backward stable. The
    results agree with the Octave function ``tolvane_freqz`` to rounding.

    Parameters
    ----------
    b : array_like, 1-D
        Numerator coefficients, ``B(D) = b[0] + b[1] D + ...``: float64 values, a float64
        array or Python numbers (an array of another dtype is refused, as the Octave function
        refuses all but double). Empty gives h of zeros.
    a : array_like, 1-D
        Denominator coefficients, float64 values as b, not empty, ``a[0]`` nonzero. Where
        A(D) is 0 on the unit circle, h is inf or nan.
    lam : float
        The coefficient of every section.
    worN : int, optional
        The number of frequencies, at least 1; 512 by default.
    fs : float, optional
        The sampling rate: w is in its units, from 0 to fs/2 (not included). 2*pi by
        default, which gives w in radians a sample.

    Returns
    -------
    w : ndarray, shape (worN,)
        The frequencies, ``fs/2 * k / worN`` for k = 0 .. worN - 1.
    h : ndarray of complex, shape (worN,)
        The response ``B(D(e^jw)) / A(D(e^jw))`` there.

    Raises
    ------
    TypeError
        `b` or `a` is not float64 values (an array of another dtype, complex values, strings,
        None); `lam`, `worN` or `fs` is not a real number (bool, complex, a string).
    ValueError
        `b` or `a` has more than one dimension; `a` is empty or ``a[0]`` is 0; `lam` is not a
        scalar; `worN` is not a whole number of at least 1; `fs` is not positive and finite.
    MemoryError
        The response would take more than this machine's physical memory.

    Examples
    --------
    A resonance at pi/4 on the warped axis, and where it lands in Hz at 16 kHz:

    >>> import numpy as np
    >>> import tolvane
    >>> fs = 16000
    >>> lam = tolvane.warp_lambda(fs)
    >>> a = np.real(np.poly(0.95 * np.exp(1j * np.pi * np.array([0.25, -0.25]))))
    >>> f, h = tolvane.freqz(1, a, lam, 4096, fs=fs)
    >>> print(round(float(f[np.argmax(np.abs(h))])))
    564
    >>> f0, h0 = tolvane.freqz(1, a, 0, 4096, fs=fs)
    >>> print(round(float(f0[np.argmax(np.abs(h0))])))
    1996

    At lam = 0, the ordinary response:

    >>> from scipy.signal import freqz
    >>> w, h = tolvane.freqz([1, 0.5], [1, -0.9], 0)
    >>> w0, h0 = freqz([1, 0.5], [1, -0.9])
    >>> np.allclose(w, w0), np.allclose(h, h0)
    (True, True)
    """
    numerator, denominator = _filter_coefficients(b, a)
    lam_value = _args.scalar(lam, "lam", 0.57)
    n = _args.count(worN, "worN", 512, "frequencies")
    rate = _args.scalar(fs, "fs", 16000)
    if not (math.isfinite(rate) and rate > 0):
        raise ValueError(f"fs must be a positive, finite sampling rate, not {rate!r}")
    # h and w take a complex and a real double a frequency, and the work beside them at most
    # two reals and two complex doubles more.
    _args.require_memory(80 * n, f"h and w at worN = {n} frequencies")

    k = np.arange(n, dtype=float)
    omega = math.pi * k / n
    if abs(lam_value) == 1:
        d = np.full(n, complex(-lam_value))
    else:
        # 1 - lam*cos(w), written so that it loses no digits near w = 0 for lam near 1.
        s = np.sin(omega / 2)
        q = (1 - lam_value) + 2 * lam_value * (s * s)
        d = np.exp(-1j * (omega + 2 * np.arctan2(lam_value * np.sin(omega), q)))
    h = _horner(numerator, d) / _horner(denominator, d)
    return rate / 2 * k / n, h


def unwarp(b, a, lam):
    """The ordinary filter bz(z)/az(z) with the response of the warped filter B(D)/A(D).

    ``lfilter(bz, az, x)`` is, up to the accuracy below, what ``iir(b, a, lam, x)`` computes:
    numerator and denominator are multiplied by ``(1 - lam z^-1)^N``, with
    N = max(len(b), len(a)) - 1 and the shorter padded with zeros, so that
    ``bz = sum over k of b[k] (z^-1 - lam)^k (1 - lam z^-1)^(N-k)`` and az the same of a,
    then both are divided by az[0]. The results agree with the Octave function
    ``tolvane_unwarp`` to rounding.

    It is for lfilter and the tools that take an ordinary filter. The poles of a warped filter
    crowd towards z = 1 as lam grows, where an ordinary filter's coefficients are very
    sensitive: at order 8 and lam = 0.57 the converted filter runs within about 1e-12 of
    `iir`, at order 16 and lam = 0.76 it may already be unstable (the Octave function's help
    has the figures). To run a warped filter of high order, `iir` is the exact way.

    Parameters
    ----------
    b : array_like, 1-D
        Numerator coefficients of B(D): float64 values, a float64 array or Python numbers (an
        array of another dtype is refused, as the Octave function refuses all but double).
        Empty is B = 0.
    a : array_like, 1-D
        Denominator coefficients of A(D), float64 values as b, not empty, ``a[0]`` nonzero.
    lam : float
        The coefficient of every section.

    Returns
    -------
    bz, az : ndarray, shape (N + 1,)
        The coefficients of z^0, z^-1, ..., z^-N; ``az[0] = 1``. At lam = 0 they are b and a,
        padded to N + 1 and divided by a[0].

    Raises
    ------
    TypeError
        `b` or `a` is not float64 values (an array of another dtype, complex values, strings,
        None); `lam` is not a real number (bool, complex, a string).
    ValueError
        `b` or `a` has more than one dimension; `a` is empty or ``a[0]`` is 0; `lam` is not a
        scalar; A(D) gives the present sample no weight, ``a[0] - a[1]*lam + ... = 0``, so
        that az[0] would be 0: the warped filter has no causal solution.
    MemoryError
        The conversion's work would take more than this machine's physical memory.

    Examples
    --------
    An order-8 warped filter as an ordinary one:

    >>> import numpy as np
    >>> from scipy.signal import lfilter
    >>> import tolvane
    >>> lam = 0.57
    >>> poles = 0.9 * np.exp(1j * np.pi * np.array([1, 3, 5, 7, -1, -3, -5, -7]) / 8)
    >>> a = np.real(np.poly(poles))
    >>> bz, az = tolvane.unwarp([1, 0.5], a, lam)
    >>> x = np.random.default_rng(6).standard_normal(4000)
    >>> y = tolvane.iir([1, 0.5], a, lam, x)
    >>> bool(np.max(np.abs(lfilter(bz, az, x) - y)) / np.max(np.abs(y)) < 1e-10)
    True
    """
    numerator, denominator = _filter_coefficients(b, a)
    lam_value = _args.scalar(lam, "lam", 0.57)
    order = max(numerator.shape[0], denominator.shape[0]) - 1
    # The powers of the section's numerator and denominator, 1 + 2 + ... + (order + 1) doubles
    # each, and bz, az, b and a padded and one product, order + 1 doubles each.
    _args.require_memory(8 * ((order + 1) * (order + 2) + 5 * (order + 1)),
                         f"bz and az of order {order}")
    numerator = np.concatenate([numerator, np.zeros(order + 1 - numerator.shape[0])])
    denominator = np.concatenate([denominator, np.zeros(order + 1 - denominator.shape[0])])
    # Over the common denominator (1 - lam z^-1)^N, each power D^k of the section is
    # (z^-1 - lam)^k (1 - lam z^-1)^(N-k).
    ups = [np.ones(1)]
    downs = [np.ones(1)]
    for _ in range(order):
        ups.append(np.convolve(ups[-1], [-lam_value, 1.0]))
        downs.append(np.convolve(downs[-1], [1.0, -lam_value]))
    bz = np.zeros(order + 1)
    az = np.zeros(order + 1)
    for k in range(order + 1):
        term = np.convolve(ups[k], downs[order - k])
        bz = bz + numerator[k] * term
        az = az + denominator[k] * term
    gain = az[0]
    if gain == 0:
        raise ValueError(f"a with lam {lam_value!r} makes A(D) give the present sample the "
                         f"weight a[0] - a[1]*lam + a[2]*lam**2 - ... = 0, so az[0] would be "
                         f"0: the warped filter has no causal solution")
    return bz / gain, az / gain


_SCALES = {
    # Smith and Abel (1999), the bilinear fits: lam = c * sqrt((2/pi) atan(k * kHz)) + o.
    "bark": (1.0674, 0.06583, -0.1916),
    "erb": (0.7446, 0.1418, 0.03237),
}


def warp_lambda(fs, scale="bark"):
    """The lambda whose frequency warping best fits the Bark or the ERB scale at a rate fs.

    By the bilinear fits of Smith and Abel (1999):

    - Bark: ``1.0674 * sqrt((2/pi) * atan(0.06583 * fs/1000)) - 0.1916``
    - ERB:  ``0.7446 * sqrt((2/pi) * atan(0.1418 * fs/1000)) + 0.03237``

    At 16 kHz the Bark fit gives about 0.576, at 44.1 kHz about 0.756. The fits hold for
    sampling rates of about 1 kHz and up: below 1000 Hz the Bark fit falls to 0 and then below
    it (-0.16 at fs = 16, a rate given in kHz for Hz), so there lam comes with a
    RuntimeWarning. The results agree with the Octave function ``tolvane_lambda`` to rounding.

    Parameters
    ----------
    fs : float or array_like
        Sampling rates in Hz: real, finite and positive, of any integer or floating dtype, as
        the Octave function takes them of any numeric class (not bool).
    scale : str, optional
        ``"bark"`` (the default) or ``"erb"``, in any case.

    Returns
    -------
    lam : float or ndarray
        A float for a scalar fs, else an array of fs's shape.

    Raises
    ------
    TypeError
        `fs` is not real numbers (bool, complex, strings, None), or `scale` is not a string.
    ValueError
        `fs` holds a rate that is not finite and positive; `scale` is not ``"bark"`` or
        ``"erb"``.
    MemoryError
        The result would take more than this machine's physical memory.

    Warns
    -----
    RuntimeWarning
        A rate of fs is below 1 kHz, where the fits do not hold.

    Examples
    --------
    >>> import tolvane
    >>> print(f"{tolvane.warp_lambda(16000):.3f}")
    0.576
    >>> print(tolvane.warp_lambda([8000, 16000, 44100, 48000], "ERB").round(3))
    [0.58  0.671 0.738 0.742]
    """
    rates = _args.real(fs, "fs")
    bad = ~(np.isfinite(rates) & (rates > 0))
    if np.any(bad):
        raise ValueError(f"fs must hold real, finite, positive sampling rates in Hz, not "
                         f"{_args.number(rates[bad].flat[0])}")
    if not isinstance(scale, str):
        raise TypeError(f"scale must be a string, 'bark' or 'erb', not {_args.kind(scale)}")
    fit = _SCALES.get(scale.lower())
    if fit is None:
        raise ValueError(f"scale must be 'bark' or 'erb', not {scale!r}")
    # lam, a double a rate, and three more for the work.
    _args.require_memory(32 * rates.size,
                         f"lam, a double for each of the {rates.size} rates of fs,")
    khz = rates.astype(float) / 1000
    c, k, offset = fit
    lam = c * np.sqrt((2 / math.pi) * np.arctan(k * khz)) + offset
    if khz.size and khz.min() < 1:
        at = np.unravel_index(np.argmin(khz), khz.shape)
        where = f" (fs[{', '.join(str(i) for i in at)}])" if khz.size > 1 else ""
        warnings.warn(f"the fits hold for sampling rates of about 1 kHz and up, so lam = "
                      f"{lam[at]:.4g} at fs = {_args.number(rates[at])} Hz{where} is no fit to the "
                      f"{'Bark' if scale.lower() == 'bark' else 'ERB'} scale; was fs given in "
                      f"kHz?", RuntimeWarning, stacklevel=2)
    return float(lam) if lam.ndim == 0 else lam
