// What every tolvane gateway shares: the one error helper, how a message describes what the
// caller passed, and how scalars are read. Each gateway source includes it once, so that every
// module is one translation unit with nothing of its own exported but mexFunction.
#ifndef TOLVANE_GATEWAY_H
#define TOLVANE_GATEWAY_H

#include "mex.h"
#include "tolvane/memory.h"
#include "tolvane/threads.h"

#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#if defined(__MINGW32__) && defined(__MINGW_PRINTF_FORMAT)
#define TOLVANE_PRINTF(f, a) __attribute__((format(__MINGW_PRINTF_FORMAT, f, a)))
#elif defined(__GNUC__) || defined(__clang__)
#define TOLVANE_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define TOLVANE_PRINTF(f, a)
#endif

// Everything here is inline, so that a gateway that needs only some of it compiles cleanly.
namespace {

// Every error of a module: the message is formatted here, into a buffer of our own, and
// handed to the host as data, never as a format. The host's error call does not return to us:
// it unwinds to the caller. Callers still `return` after it so that nothing runs on unchecked
// input if one ever did.
TOLVANE_PRINTF(2, 3) inline void fail(const char* id, const char* format, ...)
{
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    mexErrMsgIdAndTxt(id, "%s", message);
}

// "a" or "an" before a phrase, by how its first word is said: "an int16", "an object", "an
// 8 x 2", "an 11 x 1", "an unknown", but "a uint8" and "a userData", whose u is said "you",
// and "a 2 x 2". Every article a message prints before a class or a size comes from here; a
// class name starting with u reads as "an" before n but not "uni" (an unknown, a unit), any
// other as its first letter does.
inline const char* articleFor(const char* phrase)
{
    const char c = phrase[0];
    if (c >= '0' && c <= '9') {
        // Digits read in groups of three: 8, 80, 800 and 8000 start "eight"; 11 and 18, and
        // 11000 and 18000, start "eleven" and "eighteen"; 110 and 1100 start "one".
        std::size_t digits = 0;
        while (phrase[digits] >= '0' && phrase[digits] <= '9')
            ++digits;
        const bool eleven = digits % 3 == 2 && c == '1' && (phrase[1] == '1' || phrase[1] == '8');
        return c == '8' || eleven ? "an" : "a";
    }
    if (c == 'u' || c == 'U')
        return (phrase[1] == 'n' || phrase[1] == 'N') && phrase[2] != 'i' && phrase[2] != 'I'
                   ? "an"
                   : "a";
    return c != '\0' && std::strchr("aeioAEIO", c) != nullptr ? "an" : "a";
}

// A phrase for a message, with its article: "a char", "an int16", "a complex double", "an
// 8 x 1", ...
struct Phrase {
    char text[128];
};

inline Phrase withArticle(const char* bare)
{
    Phrase p;
    std::snprintf(p.text, sizeof p.text, "%s %s", articleFor(bare), bare);
    return p;
}

// What the caller passed, for messages: "a char", "a sparse logical", ...
inline Phrase kindOf(const mxArray* a)
{
    char bare[120];
    std::snprintf(bare, sizeof bare, "%s%s%s", mxIsSparse(a) ? "sparse " : "",
                  mxIsComplex(a) ? "complex " : "", mxGetClassName(a));
    return withArticle(bare);
}

// A matrix's size as a message names it: "a 2 x 3", "an 8 x 1".
inline Phrase sizeOf(std::size_t rows, std::size_t columns)
{
    char bare[48];
    std::snprintf(bare, sizeof bare, "%zu x %zu", rows, columns);
    return withArticle(bare);
}

// How to turn an array that is not a real, full double into one, in words that work for its
// class: double() leaves a sparse array sparse and cannot read a cell. Empty where no
// conversion keeps what the array means: a complex array (the functions take real numbers
// only), a struct, a function handle, an object.
inline const char* conversionFor(const mxArray* a)
{
    const char* name = mxGetClassName(a);
    if (std::strcmp(name, "cell") == 0)
        return "convert with cell2mat() or pass the array itself";
    const bool holdsNumbers = mxIsNumeric(a) || std::strcmp(name, "logical") == 0 ||
                              std::strcmp(name, "char") == 0;
    if (!holdsNumbers || mxIsComplex(a))
        return "";
    if (mxIsSparse(a))
        return mxIsDouble(a) ? "convert with full()" : "convert with double(full())";
    return "convert with double()";
}

// A double as briefly as it reads back exactly: 2.7, not 2.7000000000000002.
struct Number {
    char text[32];
};

inline Number shortest(double v)
{
    Number n;
    for (int digits = 15; digits <= 17; ++digits) {
        std::snprintf(n.text, sizeof n.text, "%.*g", digits, v);
        if (std::strtod(n.text, nullptr) == v)
            break;
    }
    return n;
}

inline bool isRealFullDouble(const mxArray* a)
{
    return mxIsDouble(a) && !mxIsComplex(a) && !mxIsSparse(a);
}

// Sparse doubles count as numeric scalars: Octave's isnumeric, isreal and isscalar all hold
// for sparse(2), and the host's scalar getter reads them.
inline bool isRealNumeric(const mxArray* a)
{
    return mxIsNumeric(a) && !mxIsComplex(a);
}

// The value of a real numeric scalar. A sparse zero stores no element, so its data, which may
// be empty, is not read.
inline double scalarValue(const mxArray* a)
{
    if (mxIsSparse(a) && mxGetJc(a)[1] == 0)
        return 0.0;
    return mxGetScalar(a);
}

// True when a rows x columns double matrix has a byte size that size_t can hold.
inline bool doubleMatrixFits(std::size_t rows, std::size_t columns)
{
    const std::size_t most = std::numeric_limits<std::size_t>::max() / sizeof(double);
    return columns == 0 || rows <= most / columns;
}

// What a call allocates, its results and its scratch, in doubles, added up as the checks go:
// a call whose memory this machine does not have fails before it allocates or computes
// anything, since Linux hands out the address space and its out-of-memory killer then ends
// the host. Sizes whose bytes overflow never fit.
class Memory {
public:
    void add(std::size_t rows, std::size_t columns)
    {
        if (!doubleMatrixFits(rows, columns) || rows * columns > MOST - doubles_)
            unaddressable_ = true;
        else
            doubles_ += rows * columns;
    }

    // Where the platform does not say how much memory it has, the host's own allocation
    // decides.
    bool fits() const
    {
        const uint64_t physical = physicalMemoryBytes();
        return !unaddressable_ &&
               (physical == 0 || static_cast<uint64_t>(doubles_) <= physical / sizeof(double));
    }

    bool unaddressable() const { return unaddressable_; }
    double gib() const { return static_cast<double>(doubles_) * sizeof(double) / GIB; }
    static double machineGib() { return static_cast<double>(physicalMemoryBytes()) / GIB; }

private:
    static constexpr std::size_t MOST = std::numeric_limits<std::size_t>::max() / sizeof(double);
    static constexpr double GIB = 1024.0 * 1024.0 * 1024.0;
    std::size_t doubles_ = 0;
    bool unaddressable_ = false;
};

// Whether the call's memory fits this machine; fails with `id` otherwise, naming `what` (the
// output that takes the most, "a (output 1)") and the remedy `hint` (may be empty).
inline bool requireMemory(const Memory& memory, const char* id, const char* what,
                          const char* hint)
{
    if (memory.fits())
        return true;
    const char* sep = *hint != '\0' ? "; " : "";
    if (memory.unaddressable())
        fail(id, "%s and the call's work would take more bytes than this platform can address%s%s",
             what, sep, hint);
    else
        fail(id, "%s and the call's work would take %.1f GiB, more than the %.1f GiB of memory "
                 "this machine has%s%s",
             what, memory.gib(), Memory::machineGib(), sep, hint);
    return false;
}

// The class and shape checks every gateway makes of its arguments, each naming the argument
// as messages call it ("order (input 2)") and failing with the given identifier. A class or
// shape that does not fit is often an argument in another's place, so these messages end with
// the function's usage line, as the count errors do. Each returns false after it has failed,
// so that a caller can return at once.

// A real, full double array; `what` is what it should be, such as "vector of coefficients".
inline bool requireRealDouble(const mxArray* a, const char* id, const char* name, const char* what,
                              const char* usage)
{
    if (isRealFullDouble(a))
        return true;
    const char* conversion = conversionFor(a);
    fail(id, "%s must be a real, full %s, not %s array; %s%s%s", name, what, kindOf(a).text,
         conversion, *conversion != '\0' ? "; " : "", usage);
    return false;
}

// A real numeric class, before its shape is looked at; `example` is a value to show.
inline bool requireRealNumeric(const mxArray* a, const char* id, const char* name,
                               const char* example, const char* usage)
{
    if (isRealNumeric(a))
        return true;
    fail(id, "%s must be a real numeric scalar, such as %s, not %s array; %s", name, example,
         kindOf(a).text, usage);
    return false;
}

// One element, once the class is known to be real numeric.
inline bool requireScalar(const mxArray* a, const char* id, const char* name, const char* example,
                          const char* usage)
{
    if (mxGetNumberOfElements(a) == 1)
        return true;
    fail(id, "%s must be a real numeric scalar, such as %s, not %s array of %zu elements; %s",
         name, example, kindOf(a).text, mxGetNumberOfElements(a), usage);
    return false;
}

// A vector (or an empty array) of two dimensions: one row or one column.
inline bool isVectorShape(const mxArray* a)
{
    return mxGetNumberOfDimensions(a) == 2 && (mxGetM(a) <= 1 || mxGetN(a) <= 1);
}

// How a signal divides into channels or frames: a vector (or an empty array) is one of all
// its elements, a matrix one a column. Pre: x has two dimensions.
struct Columns {
    bool one;             // a vector: one channel or frame
    std::size_t columns;  // the channels or frames
    std::size_t length;   // the samples of each
};

inline Columns columnsOf(const mxArray* x)
{
    const bool one = isVectorShape(x);
    return {one, one ? 1 : mxGetN(x), one ? mxGetNumberOfElements(x) : mxGetM(x)};
}

// Whether `given`, the argument `name` ("state (input 4)"), holds at least the `length`
// values one cascade's state takes; the first of them, in storage order, are the state,
// whatever its shape, as tolvane takes its own. Fails with tolvane:stateTooShort otherwise,
// naming the order that asks for them (order(), an OrderText such as "order 2 (2.7
// truncated)", made only then: formatting it costs a short call a measurable share) and what
// holds them (`earlier`: "the result of an earlier call with that order").
template <class DescribeOrder>
bool requireStateLength(const mxArray* given, std::size_t length, const char* name,
                        DescribeOrder order, const char* earlier)
{
    if (mxGetNumberOfElements(given) >= length)
        return true;
    fail("tolvane:stateTooShort", "%s has %zu elements, but %s needs %zu (order + 1), as %s has",
         name, mxGetNumberOfElements(given), order().text, length, earlier);
    return false;
}

// The state of a filter over channels, as tolvane_filter and tolvane_iir take and return it:
// order + 1 values a channel, a 1 x (order + 1) row for one channel (given as tolvane takes
// its state), (order + 1) x channels for a matrix of channels, [] for rest.
struct ChannelState {
    bool oneChannel;
    std::size_t length;    // order + 1
    std::size_t channels;
};

// Whether `given`, the argument `name` ("state (input 4)"), is empty or has the state's
// size: for one channel tolvane's rule, at least order + 1 elements of any shape (failing with
// tolvane:stateTooShort, `order` and `earlier` as requireStateLength takes them); for a matrix
// of channels exactly (order + 1) x channels, since a column a channel is what tells them
// apart (failing with tolvane:stateWrongSize). Pre: given is a real double array.
template <class DescribeOrder>
bool requireStateSize(const mxArray* given, const ChannelState& state, const char* name,
                      DescribeOrder order, const char* earlier)
{
    if (mxGetNumberOfElements(given) == 0)
        return true;
    if (state.oneChannel)
        return requireStateLength(given, state.length, name, order, earlier);
    const bool fits = mxGetNumberOfDimensions(given) == 2 && mxGetM(given) == state.length &&
                      mxGetN(given) == state.channels;
    if (fits)
        return true;
    fail("tolvane:stateWrongSize",
         "%s must be (order + 1) x channels = %zu x %zu, one column a channel, or []; got %s "
         "array",
         name, state.length, state.channels, sizeOf(mxGetM(given), mxGetN(given)).text);
    return false;
}

// The doubles the kernel runs the state in, holding `start` (or zeros where start is null or
// empty): the state output outputs[slot] when the caller asked for it, else a block the host
// releases after the call. Pre: start, where not null, has passed requireStateSize.
inline double* channelStateBlock(const ChannelState& state, const mxArray* start,
                                 int outputCount, mxArray* outputs[], int slot)
{
    const std::size_t n = state.length * state.channels;
    double* values;
    if (outputCount > slot) {
        mxArray* out = state.oneChannel ? mxCreateDoubleMatrix(1, state.length, mxREAL)
                                        : mxCreateDoubleMatrix(state.length, state.channels,
                                                               mxREAL);
        outputs[slot] = out;
        values = mxGetPr(out);
    } else {
        values = static_cast<double*>(mxCalloc(n, sizeof(double)));
    }
    if (start != nullptr && mxGetNumberOfElements(start) != 0) {
        const double* from = mxGetPr(start);
        for (std::size_t k = 0; k < n; ++k)
            values[k] = from[k];
    }
    return values;
}

// Largest order whose state length order + 1 still fits the kernel's int32_t.
const double ORDER_MAX = static_cast<double>(std::numeric_limits<int32_t>::max() - 1);

// An order as given, the scalar value of a checked real numeric scalar: truncated toward zero
// once it is known to be finite and between `least` (-1, a cascade of no sections, unless a
// function needs more) and ORDER_MAX. `name` is the argument as messages call it.
struct Order {
    double given;
    int32_t value;
};

inline bool readOrder(const mxArray* a, const char* name, Order& order, int32_t least = -1)
{
    order.given = scalarValue(a);
    const double truncated = std::trunc(order.given);
    if (!std::isfinite(truncated)) {
        fail("tolvane:orderNotFinite", "%s must be finite, not %g", name, truncated);
        return false;
    }
    if (truncated < static_cast<double>(least) || truncated > ORDER_MAX) {
        fail("tolvane:orderOutOfRange",
             "%s must lie between %d and 2147483646 after truncation toward zero, not %s", name,
             static_cast<int>(least), shortest(order.given).text);
        return false;
    }
    order.value = static_cast<int32_t>(truncated);
    return true;
}

// "order 2" or "order 2 (2.7 truncated)", as a message names an order.
struct OrderText {
    char text[64];
};

inline OrderText describe(const Order& order)
{
    OrderText t;
    if (order.given == static_cast<double>(order.value))
        std::snprintf(t.text, sizeof t.text, "order %d", static_cast<int>(order.value));
    else
        std::snprintf(t.text, sizeof t.text, "order %d (%s truncated)",
                      static_cast<int>(order.value), shortest(order.given).text);
    return t;
}

// Registers the worker pool's stop as the module's exit hook, so that the host stops and joins
// the workers before it unloads the module (clear, clear all, clear mex, its own exit). Every
// call does it first: it costs the host a pointer store, and it holds after a host has run
// and forgotten an earlier hook while keeping the module loaded.
inline void stopWorkersAtExit()
{
    mexAtExit(workersStop);
}

// What this call asks of the kernel: the cap on its threads in TOLVANE_THREADS, read at each
// call, so that a parfor worker or a script can set 1 between calls.
inline KernelOptions kernelOptions()
{
    KernelOptions options;
    options.threads = threadsSetting(std::getenv("TOLVANE_THREADS"));
    return options;
}

}  // namespace

#endif
