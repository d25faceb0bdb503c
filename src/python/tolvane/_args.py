"""What every function of the package does with its arguments before the kernel sees them.

The rule for a class is the Octave functions' own. Samples, coefficients and states must be
float64, as the Octave functions take real, full double arrays only: a float64 array in any
layout or byte order, or Python numbers and sequences of them, which NumPy reads as float64 or
as integers; an array or NumPy scalar of another dtype (float32, integers, bool, longdouble)
is refused, not converted, as Octave refuses single, integer and logical arrays. A scalar
(an order, lam, a count, a rate) may be any real number, of any integer or floating dtype, as
Octave takes those of any numeric class; bool is refused, as Octave refuses a logical. Complex
values, strings, objects and None are a TypeError everywhere; a value or a shape that does not
fit is a ValueError. Each message names the argument, says what it should be and what it got,
as the Octave modules' messages do.
"""

import math
import operator

import numpy as np

from . import _core

AxisError = getattr(np, "exceptions", np).AxisError

# The largest order the kernel takes: order + 1 state values must fit its int32_t.
ORDER_MAX = 2**31 - 2

FLOAT64 = np.dtype(np.float64)


# This machine's physical memory, as the kernel reads it; None where the platform does not say.
PHYSICAL_MEMORY = _core.physical_memory() or None


def article(name):
    """"a" or "an" before a name, as the Octave modules choose it: "an int16", "an object",
    "an unknown", but "a uint8", whose u is said "you", and "a float32"."""
    if name[:1] in "uU":
        return "an" if name[1:2] in ("n", "N") and name[2:3] not in ("i", "I") else "a"
    return "an" if name[:1] in "aeioAEIO" else "a"


def kind(value):
    """What the caller passed, as a message names it: "a complex128 array", "a str", "None"."""
    if value is None:
        return "None"
    if isinstance(value, np.ndarray):
        return f"{article(str(value.dtype))} {value.dtype} array of shape {value.shape}"
    name = type(value).__name__
    return f"{article(name)} {name}"


def number(value):
    """A real number as briefly as it reads back exactly: 2.7, not 2.7000000000000002; 16, not
    16.0."""
    v = float(value)
    text = f"{v:.15g}"
    return text if float(text) == v or v != v else f"{v:.17g}"


def real(value, name):
    """value as an array of real numbers (not yet converted), for a scalar or a rate: any
    integer or floating dtype; TypeError for bool and for anything that is not numbers."""
    if value is None or isinstance(value, (str, bytes)):
        raise TypeError(f"{name} must be real numbers (an integer or a float, or an array of "
                        f"them), not {kind(value)}")
    array = np.asarray(value)
    if array.dtype.kind not in "iuf":
        got = kind(value) if isinstance(value, np.ndarray) else \
            f"{kind(value)} (as an array, {array.dtype})"
        raise TypeError(f"{name} must be real numbers (an integer or a float, or an array of "
                        f"them), not {got}")
    return array


def doubles(value, name):
    """value as an array of float64 values (not yet in the kernel's form), for samples,
    coefficients and states: a float64 array, or Python numbers and sequences of them, as
    NumPy reads them. Anything that carries a dtype of its own (an array, a NumPy scalar) must
    carry float64; TypeError otherwise, with the conversion where one keeps the values' meaning,
    as the Octave modules say "convert with double()"."""
    wanted = (f"{name} must be real float64 numbers (a float64 array, or a number or sequence "
              f"of Python numbers)")
    if value is None or isinstance(value, (str, bytes)):
        raise TypeError(f"{wanted}, not {kind(value)}")
    typed = hasattr(value, "dtype")
    array = np.asarray(value)
    dtype = array.dtype
    if dtype.kind == "f" and dtype.itemsize == FLOAT64.itemsize:
        return array
    # NumPy reads Python ints as integers, but 1 and [1, 2] choose no dtype: they stand for
    # what [1 2] is in Octave, a double.
    if not typed and dtype.kind in "iu":
        return array
    got = kind(value) if isinstance(value, np.ndarray) else \
        f"{kind(value)} (as an array, {dtype})"
    convertible = dtype.kind in "biuf"
    hint = f"; convert with np.asarray({name}, dtype=np.float64)" if convertible else ""
    raise TypeError(f"{wanted}, not {got}{hint}")


def scalar(value, name, example):
    """The float64 value of a real scalar argument; example is a value to show."""
    array = real(value, name)
    if array.ndim != 0:
        raise ValueError(f"{name} must be a real scalar, such as {example}, not an array of "
                         f"shape {array.shape}")
    return float(array)


def order(value, name="order", example=8):
    """An order: a whole number from 0 to ORDER_MAX, given as an integer or a real scalar."""
    if isinstance(value, (int, np.integer)) and not isinstance(value, bool):
        n = int(value)
        got = str(n)
    else:
        v = scalar(value, name, example)
        if not math.isfinite(v) or v != math.floor(v):
            raise ValueError(f"{name} must be a whole number from 0 to {ORDER_MAX}, not {v!r}")
        n = int(v)
        got = repr(v)
    if n < 0 or n > ORDER_MAX:
        raise ValueError(f"{name} must be a whole number from 0 to {ORDER_MAX}, not {got}")
    return n


def count(value, name, example, what):
    """A count of what ("frequencies"): a whole number of at least 1, given as an integer or a
    real scalar."""
    if isinstance(value, (int, np.integer)) and not isinstance(value, bool):
        n = int(value)
        got = str(n)
    else:
        v = scalar(value, name, example)
        n = int(v) if math.isfinite(v) and v == math.floor(v) else 0
        got = repr(v)
    if n < 1:
        raise ValueError(f"{name} must be a whole number of {what}, at least 1, not {got}")
    return n


def vector(value, name, what):
    """Coefficients: float64 values of one dimension (a scalar counts as one)."""
    array = doubles(value, name)
    if array.ndim > 1:
        raise ValueError(f"{name} must be a vector of {what} (one dimension), not an array of "
                         f"shape {array.shape}")
    return kernel_form(array.reshape(-1))


def axis_of(axis, array, name):
    """axis as an index into array's dimensions, which must be at least one."""
    if array.ndim == 0:
        raise ValueError(f"{name} must have at least one dimension, the one the signal runs "
                         f"along, not a scalar")
    try:
        index = operator.index(axis)
    except TypeError:
        raise TypeError(f"axis must be an integer, not {kind(axis)}") from None
    if not -array.ndim <= index < array.ndim:
        raise AxisError(f"axis {index} is out of range for {name} of {array.ndim} "
                        f"dimension{'s' if array.ndim > 1 else ''}: it must be in "
                        f"[{-array.ndim}, {array.ndim})")
    return index % array.ndim


def kernel_form(array):
    """array's float64 values in the kernel's form: C order, native byte order, aligned; the
    array itself where it is in that form already."""
    return np.require(array, FLOAT64, ["C", "A"])


def copy_bytes(array):
    """The bytes kernel_form copies array into: none where it is in that form already."""
    if array.dtype == FLOAT64 and array.flags.c_contiguous and array.flags.aligned:
        return 0
    return array.size * FLOAT64.itemsize


def require_memory(nbytes, what, hint=""):
    """Refuses, before anything is allocated, a call whose arrays and scratch (nbytes) this
    machine's memory cannot hold: Linux hands out address space it has no memory for, and its
    out-of-memory killer then ends the interpreter, not the call. `what` names the largest
    result, `hint` the remedy."""
    if PHYSICAL_MEMORY is not None and nbytes > PHYSICAL_MEMORY:
        gib = 1024.0**3
        raise MemoryError(f"{what} and the call's work would take {nbytes / gib:.1f} GiB, more "
                          f"than the {PHYSICAL_MEMORY / gib:.1f} GiB of memory this machine "
                          f"has{'; ' + hint if hint else ''}")


class Layout:
    """An array of any number of dimensions seen as channels of samples along one axis: the
    kernel's rows, one channel a row, and the way back to the caller's shape."""

    def __init__(self, x, axis, name):
        self.axis = axis_of(axis, x, name)
        self.shape = x.shape
        self.moved = np.moveaxis(x, self.axis, -1)
        self.count = x.shape[self.axis]
        self.channels = math.prod(self.moved.shape[:-1])

    def shape_with(self, length):
        """The caller's shape with the signal's axis replaced by length."""
        return self.shape[:self.axis] + (length,) + self.shape[self.axis + 1:]

    def rows(self):
        """The signal as float64 rows, C order: the caller's array itself where it is that."""
        return kernel_form(self.moved).reshape(self.channels, self.count)

    def state(self, zi, length, name, what):
        """zi, checked to have the caller's shape with the axis replaced by length, as a new
        array of float64 rows (the kernel runs it in place); zeros where zi is None."""
        if zi is None:
            return np.zeros((self.channels, length))
        z = doubles(zi, name)
        expected = self.shape_with(length)
        if z.shape != expected:
            raise ValueError(f"{name} must have shape {expected}, the shape of x "
                             f"{self.shape} with axis {self.axis} replaced by {what}; got "
                             f"shape {z.shape}")
        moved = np.moveaxis(z, self.axis, -1)
        return np.array(moved, dtype=FLOAT64, order="C").reshape(self.channels, length)

    def back(self, rows, length):
        """Rows of length values a channel, in the caller's shape with the axis replaced by
        length (a view)."""
        moved_shape = self.moved.shape[:-1] + (length,)
        return np.moveaxis(rows.reshape(moved_shape), -1, self.axis)
