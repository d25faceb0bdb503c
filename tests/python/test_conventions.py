"""SciPy's conventions as the package keeps them: the signal along any axis, every other index a
channel; zi and zf of x's shape with that axis replaced by the state's length; states that
hand over between calls and between functions; float64 input taken whatever its layout, and
arrays of other dtypes refused, as the Octave functions take double only; inputs never
written."""

import numpy as np
import pytest

from conftest import assert_bits

import tolvane

RNG = np.random.default_rng(2027)
B = RNG.standard_normal(6)
A = np.real(np.poly(0.8 * np.exp(1j * np.array([0.5, -0.5, 2.0, -2.0]))))
LAM = 0.57


# Each function of the signal along an axis, its outputs a tuple: (name, call(x, zi, axis),
# the state's length, or None for a function without one).
def _filter(x, zi, axis):
    return tolvane.filter(B, LAM, x, zi, axis=axis)


def _iir(x, zi, axis):
    return tolvane.iir(B, A, LAM, x, zi, axis=axis)


def _acorr(x, zi, axis):
    return (tolvane.acorr(x, 7, LAM, axis=axis),)


def _lpc(x, zi, axis):
    return tolvane.lpc(x, 7, LAM, axis=axis)


def _warp(x, zi, axis):
    return (tolvane.warp(x, LAM, 90, axis=axis),)


ALONG_AXIS = [("filter", _filter, len(B)), ("iir", _iir, max(len(A), len(B))),
              ("acorr", _acorr, None), ("lpc", _lpc, None), ("warp", _warp, None)]


def channels_of(x, axis):
    """Every channel of x along axis, with its index among the others."""
    moved = np.moveaxis(x, axis, -1)
    for index in np.ndindex(moved.shape[:-1]):
        yield index, moved[index]


@pytest.mark.parametrize("name, call, length", ALONG_AXIS)
@pytest.mark.parametrize("axis", [0, 1, 2, -1, -2])
def test_every_other_index_is_a_channel(name, call, length, axis):
    x = RNG.standard_normal((3, 70, 4))
    zi = None
    if length is not None:
        shape = list(x.shape)
        shape[axis] = length
        zi = RNG.standard_normal(shape)
    got = call(x, zi, axis)
    for index, channel in channels_of(x, axis):
        label = f"{name}, axis {axis}, channel {index}"
        start = None if zi is None else np.moveaxis(zi, axis, -1)[index]
        want = call(channel, start, -1)
        for part, (g, w) in enumerate(zip(got, want)):
            g_channel = np.moveaxis(g, axis, -1)[index] if g.ndim == x.ndim else g[index]
            assert_bits(np.asarray(g_channel), np.asarray(w), f"{label}: output {part}")


@pytest.mark.parametrize("name, call, length", ALONG_AXIS)
def test_shapes_follow_lfilter(name, call, length):
    x = np.zeros((2, 5, 3))
    result = call(x, None if length is None else np.zeros((2, length, 3)), 1)
    if name in ("filter", "iir"):
        assert [r.shape for r in result] == [(2, 5, 3), (2, length, 3)]
        assert call(x, None, 1).shape == (2, 5, 3)
        y, zf = call(np.zeros(9), np.zeros(length), -1)
        assert (y.shape, zf.shape) == ((9,), (length,)), "a 1-D x has 1-D states"
    elif name == "acorr":
        assert result[0].shape == (2, 8, 3)
        assert call(np.zeros(9), None, -1)[0].shape == (8,)
    elif name == "warp":
        assert result[0].shape == (2, 90, 3)
        assert call(np.zeros(9), None, -1)[0].shape == (90,)
    else:
        a, g = result
        assert (a.shape, g.shape) == ((2, 8, 3), (2, 3))
        a, g = call(np.zeros(9), None, -1)
        assert a.shape == (8,) and isinstance(g, np.float64), "one frame: a 1-D, g a NumPy scalar"


@pytest.mark.parametrize("shape, axis", [((0,), 0), ((4, 0), 1), ((0, 4), 1), ((3, 0, 2), 0)])
def test_empty_signals_and_no_channels(shape, axis):
    x = np.zeros(shape)
    lengths = list(shape)
    lengths[axis] = len(B)
    zi = RNG.standard_normal(lengths)
    y, zf = tolvane.filter(B, LAM, x, zi, axis=axis)
    assert y.shape == shape
    assert_bits(zf, zi, f"{shape}: a signal of no samples keeps the state")
    lengths[axis] = 4
    assert_bits(tolvane.acorr(x, 3, LAM, axis=axis), np.zeros(lengths), f"{shape}: r")
    a, g = tolvane.lpc(x, 3, LAM, axis=axis)
    want = np.zeros(lengths)
    np.moveaxis(want, axis, -1)[..., 0] = 1
    assert_bits(a, want, f"{shape}: no samples predict nothing")
    lengths[axis] = 6
    assert_bits(tolvane.warp(x, LAM, 6, axis=axis), np.zeros(lengths), f"{shape}: no samples "
                f"warp to zeros")


def test_blocks_carry_the_state_of_one_call():
    x = RNG.standard_normal((2, 3000))
    zf_whole, taps_whole = tolvane.cascade(x[0], 24, LAM, taps=True)
    z, parts = None, []
    for block in np.array_split(x[0], [1, 64, 65, 1000, 2999]):
        z, taps = tolvane.cascade(block, 24, LAM, z, taps=True)
        parts.append(taps)
    assert_bits(z, zf_whole, "cascade: state after the blocks")
    assert_bits(np.concatenate(parts), taps_whole, "cascade: the blocks' taps, stacked")
    runs = [("filter", lambda b, z: tolvane.filter(B, LAM, b, z), len(B)),
            ("iir", lambda b, z: tolvane.iir(B, A, LAM, b, z), max(len(A), len(B)))]
    for name, run, length in runs:
        z, parts = np.zeros((2, length)), []
        for block in np.array_split(x, [7, 500, 2000], axis=1):
            y, z = run(block, z)
            parts.append(y)
        y, zf = run(x, np.zeros((2, length)))
        assert_bits(np.concatenate(parts, axis=1), y, f"{name}: y of the blocks")
        assert_bits(z, zf, f"{name}: state after the blocks")


def test_the_three_hand_over_on_one_stream():
    x = RNG.standard_normal(900)
    b = RNG.standard_normal(11)
    zf_whole = tolvane.cascade(x, 10, LAM)
    y_whole = tolvane.filter(b, LAM, x)
    z = tolvane.cascade(x[:300], 10, LAM)
    y_middle, z = tolvane.filter(b, LAM, x[300:600], z)
    y_last, z = tolvane.iir(b, 1, LAM, x[600:], z)
    assert_bits(y_middle, y_whole[300:600], "filter from cascade's state")
    assert_bits(y_last, y_whole[600:], "iir from filter's state")
    assert_bits(z, zf_whole, "iir's final state is cascade's")


# How a caller may pass an array: each is (name, make(a), the float64 values it stands for).
KINDS = [
    ("list", lambda a: a.tolist(), lambda a: a),
    ("list of Python ints", lambda a: np.round(a * 1000).astype(int).tolist(),
     lambda a: np.round(a * 1000)),
    ("big-endian", lambda a: a.astype(">f8"), lambda a: a),
    ("Fortran order", np.asfortranarray, lambda a: a),
    ("every other element", lambda a: np.repeat(a, 2, axis=-1)[..., ::2], lambda a: a),
    ("reversed", lambda a: a[..., ::-1].copy()[..., ::-1], lambda a: a),
    ("read-only", lambda a: _read_only(a.copy()), lambda a: a),
    ("misaligned", lambda a: _misaligned(a), lambda a: a),
]


def _read_only(a):
    a.setflags(write=False)
    return a


def _misaligned(a):
    raw = np.zeros(a.size * 8 + 1, dtype=np.uint8)
    view = raw[1:].view(np.float64).reshape(a.shape)
    view[...] = a
    assert not view.flags.aligned
    return view


# Each function with every array argument given as make_x and make_other make them.
CALLS = [
    ("cascade", lambda x, k, z: tolvane.cascade(x[0], 9, LAM, k(z[0]), taps=True)),
    ("filter", lambda x, k, z: tolvane.filter(k(B), LAM, x, k(z[:, :6]))),
    ("iir", lambda x, k, z: tolvane.iir(k(B), k(A), LAM, x, k(z[:, :6]))),
    ("acorr", lambda x, k, z: (tolvane.acorr(x, 9, LAM),)),
    ("lpc", lambda x, k, z: tolvane.lpc(x, 9, LAM)),
    ("warp", lambda x, k, z: (tolvane.warp(x, LAM, 50),)),
    ("prony", lambda x, k, z: tolvane.prony(x[0], 3, 4, LAM)),
]


@pytest.mark.parametrize("function, call", CALLS, ids=[c[0] for c in CALLS])
@pytest.mark.parametrize("kind, make, values", KINDS, ids=[k[0] for k in KINDS])
def test_float64_input_counts_as_its_values_whatever_its_form(function, call, kind, make, values):
    x = RNG.standard_normal((2, 200))
    z = RNG.standard_normal((2, 10))
    given = make(x)
    before = np.array(given, copy=True)
    got = call(given, make, z)
    want = call(np.ascontiguousarray(values(x)), lambda a: np.ascontiguousarray(values(a)), z)
    for part, (g, w) in enumerate(zip(got, want)):
        assert_bits(np.asarray(g), np.asarray(w), f"{function}, x {kind}: output {part}")
    assert np.array_equal(np.asarray(given), before), f"{function}, x {kind}: input written"


# Dtypes an array argument is refused in, as the Octave functions refuse single, integer and
# logical arrays: (dtype, as the message names it, whether the message gives the conversion).
REFUSED = [
    ("float32", "a float32", True),
    ("float16", "a float16", True),
    pytest.param("longdouble", f"a {np.dtype(np.longdouble)}", True, marks=pytest.mark.skipif(
        np.dtype(np.longdouble).itemsize == 8, reason="longdouble is float64 here")),
    ("int16", "an int16", True),
    ("int64", "an int64", True),
    ("uint8", "a uint8", True),
    ("bool", "a bool", True),
    ("complex128", "a complex128", False),
]

X1 = RNG.standard_normal(200)
X2 = RNG.standard_normal((2, 200))

# Every array argument of every function, alone in another dtype: (function, argument, a good
# value of it, call(value)).
ARRAY_ARGUMENTS = [
    ("cascade", "x", X1, lambda v: tolvane.cascade(v, 5, LAM)),
    ("cascade", "zi", np.zeros(6), lambda v: tolvane.cascade(X1, 5, LAM, v)),
    ("filter", "b", B, lambda v: tolvane.filter(v, LAM, X2)),
    ("filter", "x", X2, lambda v: tolvane.filter(B, LAM, v)),
    ("filter", "zi", np.zeros((2, 6)), lambda v: tolvane.filter(B, LAM, X2, v)),
    ("iir", "b", B, lambda v: tolvane.iir(v, A, LAM, X2)),
    ("iir", "a", A, lambda v: tolvane.iir(B, v, LAM, X2)),
    ("iir", "x", X2, lambda v: tolvane.iir(B, A, LAM, v)),
    ("iir", "zi", np.zeros((2, 6)), lambda v: tolvane.iir(B, A, LAM, X2, v)),
    ("acorr", "x", X2, lambda v: tolvane.acorr(v, 7, LAM)),
    ("lpc", "x", X2, lambda v: tolvane.lpc(v, 7, LAM)),
    ("warp", "x", X2, lambda v: tolvane.warp(v, LAM, 90)),
    ("prony", "h", X1, lambda v: tolvane.prony(v, 3, 4, LAM)),
    ("freqz", "b", B, lambda v: tolvane.freqz(v, A, LAM)),
    ("freqz", "a", A, lambda v: tolvane.freqz(B, v, LAM)),
    ("unwarp", "b", B, lambda v: tolvane.unwarp(v, A, LAM)),
    ("unwarp", "a", A, lambda v: tolvane.unwarp(B, v, LAM)),
]


@pytest.mark.parametrize("function, name, good, call", ARRAY_ARGUMENTS,
                         ids=[f"{c[0]} {c[1]}" for c in ARRAY_ARGUMENTS])
@pytest.mark.parametrize("dtype, named, convertible", REFUSED)
def test_arrays_of_other_dtypes_are_refused(function, name, good, call, dtype, named,
                                            convertible):
    # Unsigned integers hold no negative values to cast.
    given = (np.abs(good) if np.dtype(dtype).kind == "u" else good).astype(dtype)
    with pytest.raises(TypeError) as raised:
        call(given)
    message = str(raised.value)
    want = (f"{name} must be real float64 numbers (a float64 array, or a number or sequence of "
            f"Python numbers), not {named} array of shape {given.shape}")
    hint = f"; convert with np.asarray({name}, dtype=np.float64)"
    assert message.startswith(want), f"{function}, {name} {dtype}: {message!r}"
    assert message.endswith(hint) == convertible, f"{function}, {name} {dtype}: {message!r}"
    # Converted as the message says, the same call runs.
    if convertible:
        call(np.asarray(given, dtype=np.float64))


def test_scalars_of_any_real_kind():
    x = RNG.standard_normal(100)
    want = tolvane.cascade(x, 5, np.float32(0.3).item())
    for order in (5, 5.0, np.int8(5), np.uint64(5), np.float32(5), True + 4):
        assert_bits(tolvane.cascade(x, order, np.float32(0.3)), want, f"order {order!r}")
    assert_bits(tolvane.cascade(x, 3, 0), tolvane.cascade(x, 3, 0.0), "lam an int")
    assert_bits(tolvane.cascade(x, 3, np.array(0.25)), tolvane.cascade(x, 3, 0.25), "lam 0-d")


def test_inputs_are_never_written_nor_returned():
    x = RNG.standard_normal((3, 100))
    zi = RNG.standard_normal((3, len(B)))
    saved = (x.copy(), zi.copy(), B.copy(), A.copy())
    y, zf = tolvane.filter(B, LAM, x, zi)
    y2, zf2 = tolvane.iir(B, A, LAM, x, zi)
    zc, taps = tolvane.cascade(x[0], len(B) - 1, LAM, zi[0], taps=True)
    outputs = [y, zf, y2, zf2, zc, taps, tolvane.acorr(x, 4, LAM), *tolvane.lpc(x, 4, LAM),
               tolvane.warp(x, LAM, 50), *tolvane.prony(x[0], 3, 4, 0),
               *tolvane.prony(x[0], 3, 0, 0)]
    for given, copy in zip((x, zi, B, A), saved):
        assert_bits(given, copy, "an input after the calls")
    for out in outputs:
        assert not any(np.shares_memory(out, given) for given in (x, zi, B, A)), \
            "an output shares memory with an input"
