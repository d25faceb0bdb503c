// MEX gateway of tolvane_filter, the warped FIR filter: checks the call, builds y and the
// final state, runs the cascade with its weighted sum of the taps per channel.
#include "gateway.h"

#include "tolvane/allpass.h"

namespace {

#define TOLVANE_FILTER_USAGE "usage: [y, state] = tolvane_filter(b, lambda, x[, state])"

enum InputSlot { IN_B = 0, IN_LAMBDA, IN_X, IN_STATE, IN_COUNT_MAX };
enum OutputSlot { OUT_Y = 0, OUT_STATE, OUT_COUNT_MAX };
const int IN_COUNT_MIN = IN_X + 1;

}  // namespace

// The host calls this for every call of tolvane_filter: [y, state] = tolvane_filter(b, lambda,
// x[, state]). Pre: outputs has at least one slot; inputs are the host's arrays, read and never
// written. y, with x's shape, goes to outputs[0] and the final state to outputs[1]: a
// 1 x (order + 1) row for one channel, (order + 1) x channels for a matrix x, order being
// numel(b) - 1. A bad call raises tolvane:<reason>.
void mexFunction(int outputCount, mxArray* outputs[], int inputCount, const mxArray* inputs[])
{
    stopWorkersAtExit();

    // Count.
    if (inputCount < IN_COUNT_MIN)
        return fail("tolvane:notEnoughInputs",
                    "needs at least 3 inputs (b, lambda, x), got %d; " TOLVANE_FILTER_USAGE,
                    inputCount);
    if (inputCount > IN_COUNT_MAX)
        return fail("tolvane:tooManyInputs",
                    "takes at most 4 inputs (b, lambda, x, state), got %d; " TOLVANE_FILTER_USAGE,
                    inputCount);
    if (outputCount > OUT_COUNT_MAX)
        return fail("tolvane:tooManyOutputs",
                    "returns at most two outputs, y and the cascade state, but %d were asked "
                    "for; " TOLVANE_FILTER_USAGE,
                    outputCount);
    const bool hasState = inputCount == IN_STATE + 1;

    // Class.
    if (!requireRealDouble(inputs[IN_B], "tolvane:bNotRealDouble", "b (input 1)",
                           "double vector of coefficients", TOLVANE_FILTER_USAGE) ||
        !requireRealNumeric(inputs[IN_LAMBDA], "tolvane:lambdaNotRealScalar", "lambda (input 2)",
                            "0.57", TOLVANE_FILTER_USAGE) ||
        !requireRealDouble(inputs[IN_X], "tolvane:xNotRealDouble", "x (input 3)",
                           "double vector or matrix", TOLVANE_FILTER_USAGE) ||
        (hasState && !requireRealDouble(inputs[IN_STATE], "tolvane:stateNotRealDouble",
                                        "state (input 4)",
                                        "double array, such as the state an earlier call returned",
                                        TOLVANE_FILTER_USAGE)))
        return;

    // Shape.
    const mxArray* b = inputs[IN_B];
    const mxArray* x = inputs[IN_X];
    if (!isVectorShape(b))
        return fail("tolvane:bNotVector",
                    "b (input 1) must be a vector of order + 1 coefficients, not %s array; "
                    TOLVANE_FILTER_USAGE,
                    sizeOf(mxGetM(b), mxGetN(b)).text);
    if (!requireScalar(inputs[IN_LAMBDA], "tolvane:lambdaNotRealScalar", "lambda (input 2)",
                       "0.57", TOLVANE_FILTER_USAGE))
        return;
    if (mxGetNumberOfDimensions(x) != 2)
        return fail("tolvane:xNotMatrix",
                    "x (input 3) must be a vector or a matrix with one channel a column, not an "
                    "array of %zu dimensions; " TOLVANE_FILTER_USAGE,
                    static_cast<std::size_t>(mxGetNumberOfDimensions(x)));
    if (static_cast<double>(mxGetNumberOfElements(b)) > ORDER_MAX + 1.0)
        return fail("tolvane:orderOutOfRange",
                    "b (input 1) has %zu coefficients; at most 2147483647 (order 2147483646) "
                    "are supported",
                    mxGetNumberOfElements(b));
    const int32_t order = static_cast<int32_t>(mxGetNumberOfElements(b)) - 1;
    const std::size_t stateLength = static_cast<std::size_t>(order + 1);
    // One channel for a vector (or an empty x), else one a column.
    const auto [oneChannel, channels, count] = columnsOf(x);
    if (!doubleMatrixFits(stateLength, channels))
        return fail("tolvane:stateTooLarge",
                    "the state would be %zu x %zu doubles, more than this platform can address",
                    stateLength, channels);
    const ChannelState stateShape{oneChannel, stateLength, channels};
    const mxArray* start = hasState ? inputs[IN_STATE] : nullptr;
    const auto orderText = [&] {
        OrderText t;
        std::snprintf(t.text, sizeof t.text, "order %d (numel(b) - 1)", static_cast<int>(order));
        return t;
    };
    if (start != nullptr && !requireStateSize(start, stateShape, "state (input 4)", orderText,
                                              "the state an earlier call returned"))
        return;
    Memory memory;
    memory.add(mxGetM(x), mxGetN(x));
    memory.add(stateLength, channels);
    if (!requireMemory(memory, "tolvane:stateTooLarge", "the state", ""))
        return;

    // Value.
    const double lambda = scalarValue(inputs[IN_LAMBDA]);

    // Work.
    mxArray* y = mxCreateDoubleMatrix(mxGetM(x), mxGetN(x), mxREAL);
    outputs[OUT_Y] = y;
    // The state runs in the second output when it is asked for, else in a block the host
    // releases after the call.
    double* state = channelStateBlock(stateShape, start, outputCount, outputs, OUT_STATE);
    const double* samples = mxGetPr(x);
    double* out = mxGetPr(y);
    // The channels back to back through the kernel, which takes the states as they lie.
    allpassFilterFrames(samples, order, lambda, count, channels, state, mxGetPr(b), out,
                        kernelOptions());
}
