// MEX gateway of tolvane_iir, the warped pole-zero filter: checks the call, builds y and the
// final taps, runs the kernel's filter per channel.
#include "gateway.h"

#include "tolvane/iir.h"

namespace {

#define TOLVANE_IIR_USAGE "usage: [y, zf] = tolvane_iir(b, a, lambda, x[, zi])"

enum InputSlot { IN_B = 0, IN_A, IN_LAMBDA, IN_X, IN_STATE, IN_COUNT_MAX };
enum OutputSlot { OUT_Y = 0, OUT_STATE, OUT_COUNT_MAX };
const int IN_COUNT_MIN = IN_X + 1;

}  // namespace

// The host calls this for every call of tolvane_iir: [y, zf] = tolvane_iir(b, a, lambda, x[,
// zi]). Pre: outputs has at least one slot; inputs are the host's arrays, read and never
// written. y, with x's shape, goes to outputs[0] and the final taps of w to outputs[1]: a
// 1 x (order + 1) row for one channel, (order + 1) x channels for a matrix x, order being
// max(numel(b), numel(a)) - 1. A bad call raises tolvane:<reason>.
void mexFunction(int outputCount, mxArray* outputs[], int inputCount, const mxArray* inputs[])
{
    stopWorkersAtExit();

    // Count.
    if (inputCount < IN_COUNT_MIN)
        return fail("tolvane:notEnoughInputs",
                    "needs at least 4 inputs (b, a, lambda, x), got %d; " TOLVANE_IIR_USAGE,
                    inputCount);
    if (inputCount > IN_COUNT_MAX)
        return fail("tolvane:tooManyInputs",
                    "takes at most 5 inputs (b, a, lambda, x, zi), got %d; " TOLVANE_IIR_USAGE,
                    inputCount);
    if (outputCount > OUT_COUNT_MAX)
        return fail("tolvane:tooManyOutputs",
                    "returns at most two outputs, y and the final taps zf, but %d were asked "
                    "for; " TOLVANE_IIR_USAGE,
                    outputCount);
    const bool hasState = inputCount == IN_STATE + 1;

    // Class.
    if (!requireRealDouble(inputs[IN_B], "tolvane:bNotRealDouble", "b (input 1)",
                           "double vector of numerator coefficients", TOLVANE_IIR_USAGE) ||
        !requireRealDouble(inputs[IN_A], "tolvane:aNotRealDouble", "a (input 2)",
                           "double vector of denominator coefficients", TOLVANE_IIR_USAGE) ||
        !requireRealNumeric(inputs[IN_LAMBDA], "tolvane:lambdaNotRealScalar", "lambda (input 3)",
                            "0.57", TOLVANE_IIR_USAGE) ||
        !requireRealDouble(inputs[IN_X], "tolvane:xNotRealDouble", "x (input 4)",
                           "double vector or matrix", TOLVANE_IIR_USAGE) ||
        (hasState && !requireRealDouble(inputs[IN_STATE], "tolvane:stateNotRealDouble",
                                        "zi (input 5)",
                                        "double array, such as the zf an earlier call returned",
                                        TOLVANE_IIR_USAGE)))
        return;

    // Shape.
    const mxArray* b = inputs[IN_B];
    const mxArray* a = inputs[IN_A];
    const mxArray* x = inputs[IN_X];
    if (!isVectorShape(b))
        return fail("tolvane:bNotVector",
                    "b (input 1) must be a vector of numerator coefficients, not %s array; "
                    TOLVANE_IIR_USAGE,
                    sizeOf(mxGetM(b), mxGetN(b)).text);
    if (!isVectorShape(a))
        return fail("tolvane:aNotVector",
                    "a (input 2) must be a vector of denominator coefficients, not %s array; "
                    TOLVANE_IIR_USAGE,
                    sizeOf(mxGetM(a), mxGetN(a)).text);
    if (mxGetNumberOfElements(a) == 0)
        return fail("tolvane:aEmpty",
                    "a (input 2) must hold at least a(1), which scales the filter as in filter(); "
                    "use 1 for a warped FIR filter");
    if (!requireScalar(inputs[IN_LAMBDA], "tolvane:lambdaNotRealScalar", "lambda (input 3)",
                       "0.57", TOLVANE_IIR_USAGE))
        return;
    if (mxGetNumberOfDimensions(x) != 2)
        return fail("tolvane:xNotMatrix",
                    "x (input 4) must be a vector or a matrix with one channel a column, not an "
                    "array of %zu dimensions; " TOLVANE_IIR_USAGE,
                    static_cast<std::size_t>(mxGetNumberOfDimensions(x)));
    const std::size_t longer = mxGetNumberOfElements(b) > mxGetNumberOfElements(a)
                                   ? mxGetNumberOfElements(b)
                                   : mxGetNumberOfElements(a);
    if (static_cast<double>(longer) > ORDER_MAX + 1.0)
        return fail("tolvane:orderOutOfRange",
                    "b (input 1) and a (input 2) have up to %zu coefficients; at most 2147483647 "
                    "(order 2147483646) are supported",
                    longer);
    IirFilter filter{};
    filter.b = mxGetPr(b);
    filter.nb = static_cast<int32_t>(mxGetNumberOfElements(b)) - 1;
    filter.a = mxGetPr(a);
    filter.na = static_cast<int32_t>(mxGetNumberOfElements(a)) - 1;
    const int32_t order = iirOrder(filter);
    const std::size_t stateLength = static_cast<std::size_t>(order) + 1;
    // One channel for a vector (or an empty x), else one a column.
    const auto [oneChannel, channels, count] = columnsOf(x);
    if (!doubleMatrixFits(stateLength, channels))
        return fail("tolvane:stateTooLarge",
                    "the taps would be %zu x %zu doubles, more than this platform can address",
                    stateLength, channels);
    const ChannelState stateShape{oneChannel, stateLength, channels};
    const mxArray* start = hasState ? inputs[IN_STATE] : nullptr;
    const auto orderText = [&] {
        OrderText t;
        std::snprintf(t.text, sizeof t.text, "order %d (max(numel(b), numel(a)) - 1)",
                      static_cast<int>(order));
        return t;
    };
    if (start != nullptr && !requireStateSize(start, stateShape, "zi (input 5)", orderText,
                                              "the zf an earlier call returned"))
        return;
    Memory memory;
    memory.add(mxGetM(x), mxGetN(x));
    memory.add(stateLength, channels);
    memory.add(1, iirWorkSize(order));
    if (!requireMemory(memory, "tolvane:stateTooLarge", "the taps", ""))
        return;

    // Value.
    if (filter.a[0] == 0.0)
        return fail("tolvane:aFirstZero",
                    "a(1) (input 2) must be nonzero, as in filter(): it scales the filter");
    filter.lambda = scalarValue(inputs[IN_LAMBDA]);
    filter.gain = iirLoopGain(filter.a, filter.na, filter.lambda);
    if (filter.gain == 0.0)
        return fail("tolvane:aNotCausal",
                    "a (input 2) with lambda %s makes A(D) weigh the present sample by "
                    "a(1) - a(2)*lambda + a(3)*lambda^2 - ... = 0, so the filter has no causal "
                    "solution (the converted filter's first denominator coefficient is 0)",
                    shortest(filter.lambda).text);

    // Work.
    mxArray* y = mxCreateDoubleMatrix(mxGetM(x), mxGetN(x), mxREAL);
    outputs[OUT_Y] = y;
    // The taps runs in the second output when it is asked for, else in a block the host
    // releases after the call.
    double* state = channelStateBlock(stateShape, start, outputCount, outputs, OUT_STATE);
    double* work = static_cast<double*>(mxCalloc(iirWorkSize(order), sizeof(double)));
    iirFilterFrames(filter, mxGetPr(x), count, channels, state, mxGetPr(y), work);
}
