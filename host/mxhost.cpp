// Stand-in MEX host: the mx array functions and the error call behind host/include/mex.h.
#include "mxhost.h"

#include <cmath>
#include <csetjmp>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>

struct mxArray_tag {
    mxClassID classId = mxDOUBLE_CLASS;
    std::vector<std::size_t> dims;
    bool complex = false;
    bool sparse = false;
    std::size_t elementSize = 0;
    std::size_t count = 0;  // elements held: numel, or the nonzeros of a sparse array
    void* real = nullptr;
    void* imag = nullptr;
    std::vector<mwIndex> jc;  // sparse only: column starts, columns + 1 of them
    std::vector<mwIndex> ir;  // sparse only: the row of each nonzero
};

namespace {

// The error being raised: kept here rather than in the unwinding frames, which the
// long-jump form of unwinding does not clean up.
struct PendingError {
    char id[256];
    char message[4096];
} pending;

// Thrown through the module to the host's caller: the way Octave's host unwinds. The 32-bit
// Windows host long-jumps instead, as a C++ exception cannot cross from the executable into a
// module that carries its own copy of the runtime.
struct HostError {};
#if defined(MXHOST_ERRORS_LONGJMP)
std::jmp_buf* errorJump = nullptr;
#endif

std::set<mxArray*>& arrays()
{
    static std::set<mxArray*> all;
    return all;
}

std::set<void*>& blocks()
{
    static std::set<void*> all;
    return all;
}

std::size_t allocationLimit = static_cast<std::size_t>(-1);

// Arrays created inside the current call, released if the call fails.
std::vector<mxArray*>* createdInCall = nullptr;

// The gateway being called, whose module a mexAtExit call registers for, and each module's
// registered exit hook.
mxhost::Gateway calling = nullptr;

// The thread that called the module last, as a real host's one interpreter thread.
std::thread::id hostThread;

// A real host's mx functions may be called from the thread it called the module on, and no
// other: there, such a call races with the interpreter and corrupts memory at random. Here it
// ends the process at once, naming the function.
void onHostThread(const char* function)
{
    if (hostThread != std::thread::id() && std::this_thread::get_id() != hostThread) {
        std::fprintf(stderr, "mxhost: %s called off the host's thread\n", function);
        std::abort();
    }
}

std::map<mxhost::Gateway, mxhost::ExitFunction>& exitHooks()
{
    static std::map<mxhost::Gateway, mxhost::ExitFunction> all;
    return all;
}

[[noreturn]] void raise(const char* id, const char* message)
{
    std::snprintf(pending.id, sizeof pending.id, "%s", id);
    std::snprintf(pending.message, sizeof pending.message, "%s", message);
#if defined(MXHOST_ERRORS_LONGJMP)
    if (errorJump != nullptr)
        std::longjmp(*errorJump, 1);
#endif
    throw HostError{};
}

std::size_t elementSizeOf(mxClassID c)
{
    switch (c) {
    case mxDOUBLE_CLASS:
    case mxINT64_CLASS:
    case mxUINT64_CLASS:
        return 8;
    case mxSINGLE_CLASS:
    case mxINT32_CLASS:
    case mxUINT32_CLASS:
        return 4;
    case mxINT16_CLASS:
    case mxUINT16_CLASS:
    case mxCHAR_CLASS:
        return 2;
    case mxINT8_CLASS:
    case mxUINT8_CLASS:
    case mxLOGICAL_CLASS:
        return 1;
    case mxCELL_CLASS:
    case mxSTRUCT_CLASS:
        return sizeof(void*);
    default:
        return 0;
    }
}

std::size_t product(const std::vector<std::size_t>& d)
{
    std::size_t n = 1;
    for (std::size_t x : d)
        n *= x;
    return n;
}

// Product of the trailing dimensions: the column count as mxGetN reports it.
std::size_t columnsOf(const std::vector<std::size_t>& d)
{
    std::size_t n = 1;
    for (std::size_t k = 1; k < d.size(); ++k)
        n *= d[k];
    return n;
}

// A zero-filled block within the allocation limit, or null; none for zero bytes.
void* tryAllocate(std::size_t bytes)
{
    return bytes == 0 || bytes > allocationLimit ? nullptr : std::calloc(1, bytes);
}

// `function` names the mx function asking, for the thread check; null for the host's own helpers.
const mxArray* checked(const mxArray* a, const char* function = nullptr)
{
    if (function != nullptr)
        onHostThread(function);
    if (a == nullptr || arrays().count(const_cast<mxArray*>(a)) == 0)
        raise("mxhost:badArray", "not an array of this host");
    return a;
}

double elementAsDouble(const mxArray* a, std::size_t k)
{
    const unsigned char* p = static_cast<const unsigned char*>(a->real) + k * a->elementSize;
    switch (a->classId) {
    case mxDOUBLE_CLASS: { double v; std::memcpy(&v, p, 8); return v; }
    case mxSINGLE_CLASS: { float v; std::memcpy(&v, p, 4); return v; }
    case mxINT8_CLASS: return *reinterpret_cast<const int8_t*>(p);
    case mxUINT8_CLASS: return *p;
    case mxLOGICAL_CLASS: return *p;
    case mxINT16_CLASS: { int16_t v; std::memcpy(&v, p, 2); return v; }
    case mxUINT16_CLASS:
    case mxCHAR_CLASS: { uint16_t v; std::memcpy(&v, p, 2); return v; }
    case mxINT32_CLASS: { int32_t v; std::memcpy(&v, p, 4); return v; }
    case mxUINT32_CLASS: { uint32_t v; std::memcpy(&v, p, 4); return v; }
    case mxINT64_CLASS: { int64_t v; std::memcpy(&v, p, 8); return static_cast<double>(v); }
    case mxUINT64_CLASS: { uint64_t v; std::memcpy(&v, p, 8); return static_cast<double>(v); }
    default: raise("mxhost:notNumeric", "mxGetScalar: not a numeric array");
    }
}

}  // namespace

extern "C" {

size_t mxGetM(const mxArray* a)
{
    return checked(a, __func__)->dims[0];
}

size_t mxGetN(const mxArray* a)
{
    return columnsOf(checked(a, __func__)->dims);
}

size_t mxGetNumberOfElements(const mxArray* a)
{
    return product(checked(a, __func__)->dims);
}

mwSize mxGetNumberOfDimensions(const mxArray* a)
{
    return checked(a, __func__)->dims.size();
}

double* mxGetPr(const mxArray* a)
{
    if (checked(a, __func__)->classId != mxDOUBLE_CLASS)
        raise("mxhost:notDouble", "mxGetPr: not a double array");
    return static_cast<double*>(a->real);
}

// Like Octave, an empty array has no scalar value to give.
double mxGetScalar(const mxArray* a)
{
    if (checked(a, __func__)->count == 0 || product(a->dims) == 0)
        raise("", "mxGetScalar: empty array");
    return elementAsDouble(a, 0);
}

int mxIsDouble(const mxArray* a)
{
    return checked(a, __func__)->classId == mxDOUBLE_CLASS;
}

int mxIsNumeric(const mxArray* a)
{
    const mxClassID c = checked(a, __func__)->classId;
    return c == mxDOUBLE_CLASS || c == mxSINGLE_CLASS || (c >= mxINT8_CLASS && c <= mxUINT64_CLASS);
}

int mxIsComplex(const mxArray* a)
{
    return checked(a, __func__)->complex;
}

int mxIsSparse(const mxArray* a)
{
    return checked(a, __func__)->sparse;
}

mwIndex* mxGetJc(const mxArray* a)
{
    if (!checked(a, __func__)->sparse)
        raise("mxhost:notSparse", "mxGetJc: not a sparse array");
    return const_cast<mwIndex*>(a->jc.data());
}

const char* mxGetClassName(const mxArray* a)
{
    switch (checked(a, __func__)->classId) {
    case mxCELL_CLASS: return "cell";
    case mxSTRUCT_CLASS: return "struct";
    case mxLOGICAL_CLASS: return "logical";
    case mxCHAR_CLASS: return "char";
    case mxDOUBLE_CLASS: return "double";
    case mxSINGLE_CLASS: return "single";
    case mxINT8_CLASS: return "int8";
    case mxUINT8_CLASS: return "uint8";
    case mxINT16_CLASS: return "int16";
    case mxUINT16_CLASS: return "uint16";
    case mxINT32_CLASS: return "int32";
    case mxUINT32_CLASS: return "uint32";
    case mxINT64_CLASS: return "int64";
    case mxUINT64_CLASS: return "uint64";
    case mxFUNCTION_CLASS: return "function_handle";
    default: return "unknown";
    }
}

void* mxCalloc(size_t count, size_t size)
{
    onHostThread("mxCalloc");
    if (size != 0 && (count > std::numeric_limits<std::size_t>::max() / size ||
                      count * size > allocationLimit))
        raise("MATLAB:nomem", "mxCalloc: out of memory");
    // Never null, even for zero bytes, as a real host hands out a valid block.
    void* p = std::calloc(count == 0 || size == 0 ? 1 : count, size == 0 ? 1 : size);
    if (p == nullptr)
        raise("MATLAB:nomem", "mxCalloc: out of memory");
    blocks().insert(p);
    return p;
}

mxArray* mxCreateDoubleMatrix(size_t rows, size_t columns, mxComplexity complexity)
{
    onHostThread("mxCreateDoubleMatrix");
    mxArray* a = mxhost::makeArray(mxDOUBLE_CLASS, {rows, columns}, complexity == mxCOMPLEX);
    if (createdInCall != nullptr)
        createdInCall->push_back(a);
    return a;
}

void mexErrMsgIdAndTxt(const char* id, const char* format, ...)
{
    onHostThread("mexErrMsgIdAndTxt");
    char text[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    raise(id != nullptr ? id : "", text);
}

// Outside a call no module is known to register for: 1, as a failure.
int mexAtExit(void (*exitFunction)(void))
{
    onHostThread("mexAtExit");
    if (calling == nullptr)
        return 1;
    exitHooks()[calling] = exitFunction;
    return 0;
}

}  // extern "C"

namespace mxhost {

mxArray* makeArray(mxClassID classId, const std::vector<std::size_t>& dimsIn, bool complex,
                   bool sparse)
{
    std::vector<std::size_t> d = dimsIn;
    while (d.size() < 2)
        d.push_back(d.empty() ? 0 : 1);
    // As in MATLAB and Octave, trailing singleton dimensions past the second are not kept.
    while (d.size() > 2 && d.back() == 1)
        d.pop_back();
    // Sizes are checked and blocks allocated before anything is built, so that an
    // out-of-memory error leaves no half-built array behind.
    std::size_t count = 1;
    for (std::size_t x : d) {
        if (x != 0 && count > std::numeric_limits<std::size_t>::max() / x)
            raise("MATLAB:nomem", "out of memory");
        count *= x;
    }
    // A sparse array is made all zero: it stores no element, only its column starts.
    if (sparse)
        count = 0;
    const std::size_t elementSize = elementSizeOf(classId);
    if (elementSize != 0 && count > std::numeric_limits<std::size_t>::max() / elementSize)
        raise("MATLAB:nomem", "out of memory");
    const std::size_t bytes = count * elementSize;
    void* real = tryAllocate(bytes);
    void* imag = complex ? tryAllocate(bytes) : nullptr;
    if (bytes != 0 && (real == nullptr || (complex && imag == nullptr))) {
        std::free(real);
        std::free(imag);
        raise("MATLAB:nomem", "out of memory");
    }
    auto* a = new mxArray;
    a->classId = classId;
    a->dims = std::move(d);
    a->complex = complex;
    a->sparse = sparse;
    a->elementSize = elementSize;
    a->count = count;
    a->real = real;
    a->imag = imag;
    if (sparse)
        a->jc.assign(columnsOf(a->dims) + 1, 0);
    arrays().insert(a);
    return a;
}

mxArray* makeDouble(std::size_t rows, std::size_t columns, const std::vector<double>& values,
                    const std::vector<double>& imag)
{
    mxArray* a = makeArray(mxDOUBLE_CLASS, {rows, columns}, !imag.empty());
    if (values.size() != a->count || (!imag.empty() && imag.size() != a->count))
        throw std::invalid_argument("makeDouble: values do not match the size");
    if (a->count != 0) {
        std::memcpy(a->real, values.data(), a->count * sizeof(double));
        if (a->imag != nullptr)
            std::memcpy(a->imag, imag.data(), a->count * sizeof(double));
    }
    return a;
}

void destroy(mxArray* a)
{
    if (a == nullptr || arrays().erase(a) == 0)
        return;
    std::free(a->real);
    std::free(a->imag);
    delete a;
}

void destroyAll()
{
    while (!arrays().empty())
        destroy(*arrays().begin());
}

std::size_t liveArrays()
{
    return arrays().size();
}

mxArray* makeSparse(std::size_t rows, std::size_t columns, const std::vector<double>& values)
{
    if (values.size() != rows * columns)
        throw std::invalid_argument("makeSparse: values do not match the size");
    std::size_t nonzeros = 0;
    for (double v : values)
        nonzeros += v != 0.0;
    mxArray* a = makeArray(mxDOUBLE_CLASS, {rows, columns}, false, true);
    a->real = tryAllocate(nonzeros * sizeof(double));
    if (nonzeros != 0 && a->real == nullptr)
        raise("MATLAB:nomem", "out of memory");
    a->count = nonzeros;
    a->ir.resize(nonzeros);
    std::size_t at = 0;
    for (std::size_t c = 0; c < columns; ++c) {
        a->jc[c] = at;
        for (std::size_t r = 0; r < rows; ++r) {
            const double v = values[c * rows + r];
            if (v == 0.0)
                continue;
            std::memcpy(static_cast<double*>(a->real) + at, &v, sizeof v);
            a->ir[at++] = r;
        }
    }
    a->jc[columns] = at;
    return a;
}

std::vector<unsigned char> bytes(const mxArray* a)
{
    checked(a);
    const std::size_t n = a->count * a->elementSize;
    std::vector<unsigned char> out(n * (a->imag != nullptr ? 2 : 1));
    if (n != 0) {
        std::memcpy(out.data(), a->real, n);
        if (a->imag != nullptr)
            std::memcpy(out.data() + n, a->imag, n);
    }
    for (const std::vector<mwIndex>* index : {&a->jc, &a->ir}) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(index->data());
        out.insert(out.end(), p, p + index->size() * sizeof(mwIndex));
    }
    return out;
}

double valueAt(const mxArray* a, std::size_t k)
{
    if (k >= checked(a)->count)
        throw std::out_of_range("valueAt: no such element");
    return elementAsDouble(a, k);
}

void setBits(mxArray* a, std::size_t k, uint64_t raw)
{
    if (k >= checked(a)->count || a->elementSize > sizeof raw)
        throw std::out_of_range("setBits: no such element");
    // The low bytes of raw, as a little-endian machine holds them.
    for (std::size_t b = 0; b < a->elementSize; ++b)
        static_cast<unsigned char*>(a->real)[k * a->elementSize + b] =
            static_cast<unsigned char>(raw >> (8 * b));
}

std::vector<double> doubles(const mxArray* a)
{
    const double* p = mxGetPr(a);
    return std::vector<double>(p, p + a->count);
}

std::vector<std::size_t> dims(const mxArray* a)
{
    return checked(a)->dims;
}

mxClassID classOf(const mxArray* a)
{
    return checked(a)->classId;
}

void* data(mxArray* a)
{
    return const_cast<mxArray*>(checked(a))->real;
}

std::size_t liveBlocks()
{
    return blocks().size();
}

void setAllocationLimit(std::size_t bytes)
{
    allocationLimit = bytes;
}

namespace {

// Calls the gateway; true when it returned, false when it raised an error.
bool invoke(Gateway gateway, int outputCount, mxArray** slots, int inputCount,
            const mxArray** inputs)
{
#if defined(MXHOST_ERRORS_LONGJMP)
    std::jmp_buf here;
    errorJump = &here;
    if (setjmp(here) != 0) {
        errorJump = nullptr;
        return false;
    }
    gateway(outputCount, slots, inputCount, inputs);
    errorJump = nullptr;
    return true;
#else
    try {
        gateway(outputCount, slots, inputCount, inputs);
        return true;
    } catch (const HostError&) {
        return false;
    }
#endif
}

}  // namespace

Outcome call(Gateway gateway, int outputCount, const std::vector<const mxArray*>& inputs)
{
    Outcome outcome;
    // A real host always passes at least one output slot.
    std::vector<mxArray*> slots(outputCount < 1 ? 1 : static_cast<std::size_t>(outputCount),
                                nullptr);
    std::vector<const mxArray*> in(inputs);
    std::vector<mxArray*> created;
    createdInCall = &created;
    calling = gateway;
    hostThread = std::this_thread::get_id();
    const bool returned =
        invoke(gateway, outputCount, slots.data(), static_cast<int>(in.size()), in.data());
    calling = nullptr;
    if (returned) {
        outcome.ok = true;
        outcome.outputs = slots;
    } else {
        outcome.id = pending.id;
        outcome.message = pending.message;
        for (mxArray* a : created)
            destroy(a);
    }
    createdInCall = nullptr;
    for (void* p : blocks())
        std::free(p);
    blocks().clear();
    return outcome;
}

ExitFunction atExit(Gateway gateway)
{
    const auto hook = exitHooks().find(gateway);
    return hook == exitHooks().end() ? nullptr : hook->second;
}

bool unload(Gateway gateway)
{
    const ExitFunction hook = atExit(gateway);
    exitHooks().erase(gateway);
    if (hook == nullptr)
        return false;
    hook();
    return true;
}

}  // namespace mxhost
