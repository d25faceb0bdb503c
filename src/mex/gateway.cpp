// MEX gateway of tolvane: checks the call, builds the result row, runs the cascade.
// With gateway.h, the only code that talks to the host; whichever mex.h the build puts first
// is the host.
#include "gateway.h"

#include "tolvane/allpass.h"

namespace {

#define TOLVANE_USAGE "usage: [state, taps] = tolvane(signal, order, lambda[, state])"

enum InputSlot { IN_SIGNAL = 0, IN_ORDER, IN_LAMBDA, IN_STATE, IN_COUNT_MAX };
enum OutputSlot { OUT_STATE = 0, OUT_TAPS, OUT_COUNT_MAX };
const int IN_COUNT_MIN = IN_LAMBDA + 1;

// A signal with a zero dimension holds no samples, whatever its other dimension says.
std::size_t sampleCount(const mxArray* signal)
{
    const std::size_t rows = mxGetM(signal);
    const std::size_t columns = mxGetN(signal);
    if (rows == 0 || columns == 0)
        return 0;
    return rows > columns ? rows : columns;
}

// Zero-filled block of n doubles from the host; the host releases it after the call.
double* allocZeroState(int32_t n)
{
    return static_cast<double*>(mxCalloc(static_cast<std::size_t>(n), sizeof(double)));
}

}  // namespace

// The host calls this for every call of tolvane: [state, taps] = tolvane(signal, order,
// lambda[, state]). Pre: outputs has at least one slot; inputs are the host's arrays, read and
// never written. The final state, a new 1 x (order + 1) row, goes to outputs[0]; with two
// outputs asked for, every tap after every sample, a new count x (order + 1) matrix, goes to
// outputs[1]. A bad call raises tolvane:<reason>.
void mexFunction(int outputCount, mxArray* outputs[], int inputCount, const mxArray* inputs[])
{
    stopWorkersAtExit();

    // Count.
    if (inputCount < IN_COUNT_MIN)
        return fail("tolvane:notEnoughInputs",
                    "needs at least 3 inputs (signal, order, lambda), got %d; " TOLVANE_USAGE,
                    inputCount);
    if (inputCount > IN_COUNT_MAX)
        return fail("tolvane:tooManyInputs",
                    "takes at most 4 inputs (signal, order, lambda, state), got %d; " TOLVANE_USAGE,
                    inputCount);
    if (outputCount > OUT_COUNT_MAX)
        return fail("tolvane:tooManyOutputs",
                    "returns at most two outputs, the cascade state and the taps, but %d were "
                    "asked for; " TOLVANE_USAGE,
                    outputCount);
    const bool hasState = inputCount == IN_STATE + 1;
    const bool wantsTaps = outputCount > OUT_TAPS;

    // Class.
    if (!requireRealDouble(inputs[IN_SIGNAL], "tolvane:signalNotRealDouble", "signal (input 1)",
                           "double array", TOLVANE_USAGE) ||
        !requireRealNumeric(inputs[IN_ORDER], "tolvane:orderNotRealScalar", "order (input 2)",
                            "8", TOLVANE_USAGE) ||
        !requireRealNumeric(inputs[IN_LAMBDA], "tolvane:lambdaNotRealScalar", "lambda (input 3)",
                            "0.57", TOLVANE_USAGE) ||
        (hasState && !requireRealDouble(inputs[IN_STATE], "tolvane:stateNotRealDouble",
                                        "state (input 4)",
                                        "double array, such as the result of an earlier call",
                                        TOLVANE_USAGE)))
        return;

    // Shape.
    if (!requireScalar(inputs[IN_ORDER], "tolvane:orderNotRealScalar", "order (input 2)", "8",
                       TOLVANE_USAGE) ||
        !requireScalar(inputs[IN_LAMBDA], "tolvane:lambdaNotRealScalar", "lambda (input 3)",
                       "0.57", TOLVANE_USAGE))
        return;

    // Value, each checked before it is converted.
    Order order;
    if (!readOrder(inputs[IN_ORDER], "order (input 2)", order))
        return;
    const int32_t stateLength = order.value + 1;
    if (hasState && !requireStateLength(inputs[IN_STATE], static_cast<std::size_t>(stateLength),
                                        "state (input 4)", [&] { return describe(order); },
                                        "the result of an earlier call with that order"))
        return;
    const double lambda = scalarValue(inputs[IN_LAMBDA]);
    const std::size_t count = sampleCount(inputs[IN_SIGNAL]);
    const std::size_t tapColumns = static_cast<std::size_t>(stateLength);
    if (wantsTaps && !doubleMatrixFits(count, tapColumns))
        return fail("tolvane:tapsTooLarge",
                    "taps (output 2) would be %zu x %zu doubles, more than this platform can "
                    "address; pass the signal in shorter blocks, carrying the state",
                    count, tapColumns);
    Memory memory;
    memory.add(1, tapColumns);
    if (!hasState)
        memory.add(1, tapColumns);
    if (wantsTaps)
        memory.add(count, tapColumns);
    if (wantsTaps ? !requireMemory(memory, "tolvane:tapsTooLarge", "taps (output 2)",
                                   "pass the signal in shorter blocks, carrying the state")
                  : !requireMemory(memory, "tolvane:resultTooLarge", "state (output 1)", ""))
        return;

    // Work.
    const double* samples = mxGetPr(inputs[IN_SIGNAL]);
    const double* start = hasState ? mxGetPr(inputs[IN_STATE]) : allocZeroState(stateLength);
    mxArray* result = mxCreateDoubleMatrix(1, tapColumns, mxREAL);
    outputs[OUT_STATE] = result;
    double* state = mxGetPr(result);
    for (int32_t k = 0; k < stateLength; ++k)
        state[k] = start[k];
    if (!wantsTaps)
        return allpassCascade(samples, order.value, lambda, static_cast<int64_t>(count), state,
                              kernelOptions());
    mxArray* taps = mxCreateDoubleMatrix(count, tapColumns, mxREAL);
    outputs[OUT_TAPS] = taps;
    allpassCascadeTaps(samples, order.value, lambda, static_cast<int64_t>(count), state,
                       mxGetPr(taps), count, kernelOptions());
}
