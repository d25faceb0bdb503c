// tolvane._core: the kernel's calls, made as the MEX gateways make them, on float64 arrays in
// the kernel's form (native byte order, aligned, one channel or frame a C-order row). The
// package's Python layer checks and converts what callers pass; these functions check the
// forms and shapes they rely on, so that no call from Python can run the kernel outside its
// buffers, and let other Python threads run while the kernel works.
//
// Written on the C APIs of CPython and NumPy rather than a binding library: a call costs
// 0.06 us here against 0.7 us through pybind11's array arguments, which on 16 samples is
// more than the kernel's own work.
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#define NPY_NO_DEPRECATED_API NPY_1_7_API_VERSION
#include <numpy/arrayobject.h>

#include "tolvane/allpass.h"
#include "tolvane/iir.h"
#include "tolvane/lpc.h"
#include "tolvane/memory.h"
#include "tolvane/threads.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace {

// What this call asks of the kernel: the cap on its threads in TOLVANE_THREADS, read at each
// call (os.environ sets the process's environment), as the gateways read it. Read while the
// interpreter's lock is held, so that no Python thread changes the environment meanwhile.
KernelOptions kernelOptions()
{
    KernelOptions options;
    options.threads = threadsSetting(std::getenv("TOLVANE_THREADS"));
    return options;
}

// The largest order: order + 1 state values must fit the kernel's int32_t.
const long long ORDER_MAX = std::numeric_limits<int32_t>::max() - 1;

// Whether o is a float64 array of `dims` dimensions in the kernel's form: native byte order,
// aligned, C order (Fortran order with `fortran`), writable with `writable`.
bool isKernelArray(PyObject* o, int dims, bool writable, bool fortran = false)
{
    if (!PyArray_Check(o))
        return false;
    PyArrayObject* a = reinterpret_cast<PyArrayObject*>(o);
    int flags = (fortran ? NPY_ARRAY_F_CONTIGUOUS : NPY_ARRAY_C_CONTIGUOUS) | NPY_ARRAY_ALIGNED;
    if (writable)
        flags |= NPY_ARRAY_WRITEABLE;
    return PyArray_NDIM(a) == dims && PyArray_TYPE(a) == NPY_DOUBLE && PyArray_ISNOTSWAPPED(a) &&
           PyArray_CHKFLAGS(a, flags);
}

// An argument of the prepared functions, checked to be in the kernel's form; nullptr, with
// TypeError raised, where it is not.
PyArrayObject* kernelArray(PyObject* o, int dims, bool writable, const char* name)
{
    if (isKernelArray(o, dims, writable))
        return reinterpret_cast<PyArrayObject*>(o);
    PyErr_Format(PyExc_TypeError,
                 "tolvane._core: %s must be a %s%d-D float64 array in C order, native byte "
                 "order and aligned",
                 name, writable ? "writable " : "", dims);
    return nullptr;
}

// Sizes a call's scratch; false, with MemoryError raised, where it cannot be had.
bool scratch(std::vector<double>& work, std::size_t doubles)
{
    try {
        work.resize(doubles);
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
        return false;
    }
    return true;
}

std::size_t extent(PyArrayObject* a, int axis)
{
    return static_cast<std::size_t>(PyArray_DIM(a, axis));
}

const double* in(PyArrayObject* a)
{
    return static_cast<const double*>(PyArray_DATA(a));
}

double* out(PyArrayObject* a)
{
    return static_cast<double*>(PyArray_DATA(a));
}

// False, with ValueError raised, where a's extent along axis is not n.
bool requireExtent(PyArrayObject* a, int axis, std::size_t n, const char* name)
{
    if (extent(a, axis) == n)
        return true;
    PyErr_Format(PyExc_ValueError, "tolvane._core: %s has %zu along axis %d, not %zu", name,
                 extent(a, axis), axis, n);
    return false;
}

// An order argument, least to ORDER_MAX; false, with an error raised, where it is not one.
bool readOrder(PyObject* o, long long least, int32_t& order)
{
    int overflow = 0;
    const long long n = PyLong_Check(o) ? PyLong_AsLongLongAndOverflow(o, &overflow) : -2;
    if (PyErr_Occurred())
        return false;
    if (overflow != 0 || n < least || n > ORDER_MAX) {
        PyErr_SetString(PyExc_ValueError, "tolvane._core: the order is not an int in range");
        return false;
    }
    order = static_cast<int32_t>(n);
    return true;
}

// A lambda argument, a float; false, with an error raised, where it is not one.
bool readLambda(PyObject* o, double& lambda)
{
    if (!PyFloat_Check(o)) {
        PyErr_SetString(PyExc_TypeError, "tolvane._core: lam must be a float");
        return false;
    }
    lambda = PyFloat_AS_DOUBLE(o);
    return true;
}

bool argumentCount(Py_ssize_t given, Py_ssize_t wanted, const char* function)
{
    if (given == wanted)
        return true;
    PyErr_Format(PyExc_TypeError, "tolvane._core.%s takes %zd arguments, not %zd", function,
                 wanted, given);
    return false;
}

PyObject* notImplemented()
{
    Py_INCREF(Py_NotImplemented);
    return Py_NotImplemented;
}

// cascade(x, order, lam, zi, taps): zf, or (zf, T) where taps is True, for x in the kernel's
// form (1-D), order an int from 0 to ORDER_MAX, lam a float, zi None or a 1-D array in the
// kernel's form of order + 1 values, and arrays within the memory limit; NotImplemented for
// any other arguments, which the Python layer then checks and converts. T is Fortran order.
PyObject* cascade(PyObject*, PyObject* const* args, Py_ssize_t nargs)
{
    if (!argumentCount(nargs, 5, "cascade"))
        return nullptr;
    PyObject* const x = args[0];
    PyObject* const zi = args[3];
    PyObject* const taps = args[4];
    if (!isKernelArray(x, 1, false) || !PyLong_CheckExact(args[1]) || !PyFloat_Check(args[2]) ||
        (taps != Py_True && taps != Py_False))
        return notImplemented();
    int overflow = 0;
    const long long order = PyLong_AsLongLongAndOverflow(args[1], &overflow);
    if (overflow != 0 || order < 0 || order > ORDER_MAX)
        return notImplemented();
    const npy_intp length = static_cast<npy_intp>(order + 1);
    if (zi != Py_None &&
        !(isKernelArray(zi, 1, false) &&
          PyArray_DIM(reinterpret_cast<PyArrayObject*>(zi), 0) == length))
        return notImplemented();
    const npy_intp count = PyArray_DIM(reinterpret_cast<PyArrayObject*>(x), 0);
    const bool wantsTaps = taps == Py_True;
    const uint64_t rows = static_cast<uint64_t>(wantsTaps ? count : 0) + 1;
    // Bytes a call may allocate: this machine's physical memory, where the platform says;
    // elsewhere NumPy's own allocation decides.
    const uint64_t memory = physicalMemoryBytes();
    if (memory != 0 && rows > memory / sizeof(double) / static_cast<uint64_t>(length))
        return notImplemented();
    const double lambda = PyFloat_AS_DOUBLE(args[2]);

    npy_intp stateShape[1] = {length};
    PyObject* state = PyArray_SimpleNew(1, stateShape, NPY_DOUBLE);
    if (state == nullptr)
        return nullptr;
    double* s = out(reinterpret_cast<PyArrayObject*>(state));
    if (zi == Py_None) {
        for (npy_intp k = 0; k < length; ++k)
            s[k] = 0.0;
    } else {
        std::memcpy(s, in(reinterpret_cast<PyArrayObject*>(zi)),
                    static_cast<std::size_t>(length) * sizeof(double));
    }
    const double* samples = in(reinterpret_cast<PyArrayObject*>(x));
    const int32_t n = static_cast<int32_t>(order);
    const KernelOptions options = kernelOptions();
    if (!wantsTaps) {
        Py_BEGIN_ALLOW_THREADS
        allpassCascade(samples, n, lambda, static_cast<int64_t>(count), s, options);
        Py_END_ALLOW_THREADS
        return state;
    }
    npy_intp shape[2] = {count, length};
    PyObject* every = PyArray_EMPTY(2, shape, NPY_DOUBLE, 1);
    if (every == nullptr) {
        Py_DECREF(state);
        return nullptr;
    }
    double* t = out(reinterpret_cast<PyArrayObject*>(every));
    Py_BEGIN_ALLOW_THREADS
    allpassCascadeTaps(samples, n, lambda, static_cast<int64_t>(count), s, t,
                       static_cast<std::size_t>(count), options);
    Py_END_ALLOW_THREADS
    PyObject* result = PyTuple_Pack(2, state, every);
    Py_DECREF(state);
    Py_DECREF(every);
    return result;
}

// filter(b, lam, x, states, y): the warped FIR filter over the rows of x (channels x count),
// each channel's state a row of states (channels x len(b)), updated in place; y (as x)
// receives the output.
PyObject* filter(PyObject*, PyObject* const* args, Py_ssize_t nargs)
{
    double lambda;
    PyArrayObject *b, *x, *states, *y;
    if (!argumentCount(nargs, 5, "filter") || !(b = kernelArray(args[0], 1, false, "b")) ||
        !readLambda(args[1], lambda) || !(x = kernelArray(args[2], 2, false, "x")) ||
        !(states = kernelArray(args[3], 2, true, "states")) ||
        !(y = kernelArray(args[4], 2, true, "y")))
        return nullptr;
    const std::size_t channels = extent(x, 0);
    const std::size_t count = extent(x, 1);
    const std::size_t length = extent(b, 0);
    if (static_cast<double>(length) > static_cast<double>(ORDER_MAX + 1)) {
        PyErr_SetString(PyExc_ValueError, "tolvane._core: b is too long");
        return nullptr;
    }
    if (!requireExtent(states, 0, channels, "states") ||
        !requireExtent(states, 1, length, "states") || !requireExtent(y, 0, channels, "y") ||
        !requireExtent(y, 1, count, "y"))
        return nullptr;
    const int32_t order = static_cast<int32_t>(length) - 1;
    const double* coefficients = in(b);
    const double* samples = in(x);
    double* s = out(states);
    double* filtered = out(y);
    const KernelOptions options = kernelOptions();
    Py_BEGIN_ALLOW_THREADS
    // No coefficient, no output: the kernel writes nothing, where the gateway's y is the
    // host's zeros.
    if (order < 0) {
        for (std::size_t k = 0; k < channels * count; ++k)
            filtered[k] = 0.0;
    } else {
        allpassFilterFrames(samples, order, lambda, count, channels, s, coefficients, filtered,
                            options);
    }
    Py_END_ALLOW_THREADS
    Py_RETURN_NONE;
}

// The denominator a as IirFilter takes it, with its gain; false, with an error raised, where
// a is empty or too long.
bool readDenominator(PyArrayObject* a, double lambda, IirFilter& f)
{
    const std::size_t length = extent(a, 0);
    if (length == 0 || static_cast<double>(length) > static_cast<double>(ORDER_MAX + 1)) {
        PyErr_SetString(PyExc_ValueError, "tolvane._core: a must hold 1 to 2^31 - 1 values");
        return false;
    }
    f.a = in(a);
    f.na = static_cast<int32_t>(length) - 1;
    f.lambda = lambda;
    Py_BEGIN_ALLOW_THREADS
    f.gain = iirLoopGain(f.a, f.na, lambda);
    Py_END_ALLOW_THREADS
    return true;
}

// loop_gain(a, lam): what A(D) weighs the present sample by, the kernel's own sum, for the
// check that the filter has a causal solution.
PyObject* loopGain(PyObject*, PyObject* const* args, Py_ssize_t nargs)
{
    double lambda;
    PyArrayObject* a;
    IirFilter f{};
    if (!argumentCount(nargs, 2, "loop_gain") || !(a = kernelArray(args[0], 1, false, "a")) ||
        !readLambda(args[1], lambda) || !readDenominator(a, lambda, f))
        return nullptr;
    return PyFloat_FromDouble(f.gain);
}

// iir(b, a, lam, x, states, y): the warped pole-zero filter B(D)/A(D) over the rows of x,
// states (channels x max(len(a), len(b))) updated in place, y receiving the output.
PyObject* iir(PyObject*, PyObject* const* args, Py_ssize_t nargs)
{
    double lambda;
    PyArrayObject *b, *a, *x, *states, *y;
    IirFilter f{};
    if (!argumentCount(nargs, 6, "iir") || !(b = kernelArray(args[0], 1, false, "b")) ||
        !(a = kernelArray(args[1], 1, false, "a")) || !readLambda(args[2], lambda) ||
        !(x = kernelArray(args[3], 2, false, "x")) ||
        !(states = kernelArray(args[4], 2, true, "states")) ||
        !(y = kernelArray(args[5], 2, true, "y")) || !readDenominator(a, lambda, f))
        return nullptr;
    if (f.a[0] == 0.0 || f.gain == 0.0) {
        PyErr_SetString(PyExc_ValueError,
                        "tolvane._core: a[0] is 0, or A(D) gives the present sample no weight");
        return nullptr;
    }
    if (static_cast<double>(extent(b, 0)) > static_cast<double>(ORDER_MAX + 1)) {
        PyErr_SetString(PyExc_ValueError, "tolvane._core: b is too long");
        return nullptr;
    }
    f.b = in(b);
    f.nb = static_cast<int32_t>(extent(b, 0)) - 1;
    const int32_t order = iirOrder(f);
    const std::size_t channels = extent(x, 0);
    const std::size_t count = extent(x, 1);
    if (!requireExtent(states, 0, channels, "states") ||
        !requireExtent(states, 1, static_cast<std::size_t>(order) + 1, "states") ||
        !requireExtent(y, 0, channels, "y") || !requireExtent(y, 1, count, "y"))
        return nullptr;
    std::vector<double> work;
    if (!scratch(work, iirWorkSize(order)))
        return nullptr;
    const double* samples = in(x);
    double* s = out(states);
    double* filtered = out(y);
    Py_BEGIN_ALLOW_THREADS
    iirFilterFrames(f, samples, count, channels, s, filtered, work.data());
    Py_END_ALLOW_THREADS
    Py_RETURN_NONE;
}

// acorr(x, order, lam, r): the warped autocorrelation of each row of x from rest into the rows
// of r (frames x (order + 1)). Each sum starts from -0.0, which adds as nothing, so it equals
// the sum started from its first product; a frame of no samples gets zeros.
PyObject* acorr(PyObject*, PyObject* const* args, Py_ssize_t nargs)
{
    int32_t order;
    double lambda;
    PyArrayObject *x, *r;
    if (!argumentCount(nargs, 4, "acorr") || !(x = kernelArray(args[0], 2, false, "x")) ||
        !readOrder(args[1], -1, order) || !readLambda(args[2], lambda) ||
        !(r = kernelArray(args[3], 2, true, "r")))
        return nullptr;
    const std::size_t frames = extent(x, 0);
    const std::size_t count = extent(x, 1);
    const std::size_t lags = static_cast<std::size_t>(order) + 1;
    if (!requireExtent(r, 0, frames, "r") || !requireExtent(r, 1, lags, "r"))
        return nullptr;
    std::vector<double> work;
    if (!scratch(work, lpcWorkSize(order, frames)))
        return nullptr;
    const double* samples = in(x);
    double* sums = out(r);
    const KernelOptions options = kernelOptions();
    Py_BEGIN_ALLOW_THREADS
    acorrFrames(samples, order, lambda, count, frames, sums, work.data(), options);
    Py_END_ALLOW_THREADS
    Py_RETURN_NONE;
}

// lpc(x, order, lam, a, g): warped linear prediction of each row of x, the predictor into the
// rows of a (frames x (order + 1)) and its error into g (frames), as tolvane_lpc computes them:
// the autocorrelation from rest, each sum divided by the frame's length, then levinsonFrames.
// A frame of no samples counts as silent.
PyObject* lpc(PyObject*, PyObject* const* args, Py_ssize_t nargs)
{
    int32_t order;
    double lambda;
    PyArrayObject *x, *a, *g;
    if (!argumentCount(nargs, 5, "lpc") || !(x = kernelArray(args[0], 2, false, "x")) ||
        !readOrder(args[1], 0, order) || !readLambda(args[2], lambda) ||
        !(a = kernelArray(args[3], 2, true, "a")) || !(g = kernelArray(args[4], 1, true, "g")))
        return nullptr;
    const std::size_t frames = extent(x, 0);
    const std::size_t count = extent(x, 1);
    const std::size_t lags = static_cast<std::size_t>(order) + 1;
    if (!requireExtent(a, 0, frames, "a") || !requireExtent(a, 1, lags, "a") ||
        !requireExtent(g, 0, frames, "g"))
        return nullptr;
    std::vector<double> work;
    if (!scratch(work, lpcWorkSize(order, frames)))
        return nullptr;
    const double* samples = in(x);
    double* coefficients = out(a);
    double* errors = out(g);
    const KernelOptions options = kernelOptions();
    Py_BEGIN_ALLOW_THREADS
    lpcFrames(samples, order, lambda, count, frames, coefficients, errors, work.data(), options);
    Py_END_ALLOW_THREADS
    Py_RETURN_NONE;
}

// lpc_work_size(order, frames): the doubles of scratch acorr and lpc take, as the kernel
// says, for the memory check before a call.
PyObject* lpcWorkDoubles(PyObject*, PyObject* const* args, Py_ssize_t nargs)
{
    int32_t order;
    if (!argumentCount(nargs, 2, "lpc_work_size") || !readOrder(args[0], -1, order))
        return nullptr;
    const Py_ssize_t frames = PyLong_AsSsize_t(args[1]);
    if (frames < 0) {
        if (!PyErr_Occurred())
            PyErr_SetString(PyExc_ValueError, "tolvane._core: frames must be 0 or more");
        return nullptr;
    }
    return PyLong_FromSize_t(lpcWorkSize(order, static_cast<std::size_t>(frames)));
}

// iir_work_size(order): the doubles of scratch iir takes, as the kernel says, for the memory
// check before a call.
PyObject* iirWorkDoubles(PyObject*, PyObject* const* args, Py_ssize_t nargs)
{
    int32_t order;
    if (!argumentCount(nargs, 1, "iir_work_size") || !readOrder(args[0], 0, order))
        return nullptr;
    return PyLong_FromSize_t(iirWorkSize(order));
}

// physical_memory(): the bytes of physical memory this machine has, 0 where the platform
// does not say; the most a call's arrays may take.
PyObject* physicalMemory(PyObject*, PyObject* const*, Py_ssize_t nargs)
{
    if (!argumentCount(nargs, 0, "physical_memory"))
        return nullptr;
    uint64_t bytes;
    Py_BEGIN_ALLOW_THREADS
    bytes = physicalMemoryBytes();
    Py_END_ALLOW_THREADS
    return PyLong_FromUnsignedLongLong(bytes);
}

// stop_workers(): stops and joins the kernel's worker threads, after any call in progress.
PyObject* stopWorkers(PyObject*, PyObject* const*, Py_ssize_t nargs)
{
    if (!argumentCount(nargs, 0, "stop_workers"))
        return nullptr;
    Py_BEGIN_ALLOW_THREADS
    workersStop();
    Py_END_ALLOW_THREADS
    Py_RETURN_NONE;
}

using FastFunction = PyObject* (*)(PyObject*, PyObject* const*, Py_ssize_t);

// CPython calls a METH_FASTCALL function through the PyCFunction type it is stored as.
PyCFunction asMethod(FastFunction f)
{
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f));
}

PyMethodDef methods[] = {
    {"cascade", asMethod(cascade), METH_FASTCALL,
     "cascade(x, order, lam, zi, taps): zf or (zf, T); NotImplemented unless in kernel form"},
    {"filter", asMethod(filter), METH_FASTCALL, "filter(b, lam, x, states, y)"},
    {"loop_gain", asMethod(loopGain), METH_FASTCALL, "loop_gain(a, lam) -> float"},
    {"iir", asMethod(iir), METH_FASTCALL, "iir(b, a, lam, x, states, y)"},
    {"acorr", asMethod(acorr), METH_FASTCALL, "acorr(x, order, lam, r)"},
    {"lpc", asMethod(lpc), METH_FASTCALL, "lpc(x, order, lam, a, g)"},
    {"iir_work_size", asMethod(iirWorkDoubles), METH_FASTCALL, "iir_work_size(order) -> int"},
    {"lpc_work_size", asMethod(lpcWorkDoubles), METH_FASTCALL,
     "lpc_work_size(order, frames) -> int"},
    {"physical_memory", asMethod(physicalMemory), METH_FASTCALL, "physical_memory() -> int"},
    {"stop_workers", asMethod(stopWorkers), METH_FASTCALL, "stop_workers()"},
    {nullptr, nullptr, 0, nullptr}};

PyModuleDef module = {PyModuleDef_HEAD_INIT,
                      "tolvane._core",
                      "The tolvane kernel's calls; use the functions of the tolvane package.",
                      -1,
                      methods,
                      nullptr,
                      nullptr,
                      nullptr,
                      nullptr};

// NumPy's import_array returns from the function it is in when NumPy cannot be had.
void* importNumpy()
{
    import_array();
    return &module;
}

}  // namespace

// The module's entry, which the interpreter calls on import.
PyMODINIT_FUNC PyInit__core()
{
    if (importNumpy() == nullptr)
        return nullptr;
    return PyModule_Create(&module);
}
