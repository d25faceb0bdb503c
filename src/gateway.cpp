// MEX gateway of tolvane: checks the call, builds the result row, runs the cascade.
// The only file that talks to the host; whichever mex.h the build puts first is the host.
#include "mex.h"

#include "allpass.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace {

#define TOLVANE_USAGE "usage: state = tolvane(signal, order, lambda[, state])"

const char* const ORDER_NOT_SCALAR = "order (input 2) must be a real numeric scalar, such as 8";
const char* const LAMBDA_NOT_SCALAR = "lambda (input 3) must be a real numeric scalar, such as 0.75";

enum InputSlot { IN_SIGNAL = 0, IN_ORDER, IN_LAMBDA, IN_STATE, IN_COUNT_MAX };
enum OutputSlot { OUT_STATE = 0, OUT_COUNT_MAX };
const int IN_COUNT_MIN = IN_LAMBDA + 1;

// The host's error call never returns to us: it unwinds to the caller of tolvane.
// Callers still `return` after it so that nothing runs on unchecked input if one ever did.
void fail(const char* id, const char* message)
{
    mexErrMsgIdAndTxt(id, "%s", message);
}

bool isRealFullDouble(const mxArray* a)
{
    return mxIsDouble(a) && !mxIsComplex(a) && !mxIsSparse(a);
}

bool isRealFullNumeric(const mxArray* a)
{
    return mxIsNumeric(a) && !mxIsComplex(a) && !mxIsSparse(a);
}

// A signal with a zero dimension holds no samples, whatever its other dimension says.
std::size_t sampleCount(const mxArray* signal)
{
    const std::size_t rows = mxGetM(signal);
    const std::size_t columns = mxGetN(signal);
    if (rows == 0 || columns == 0)
        return 0;
    return rows > columns ? rows : columns;
}

// Largest order whose state length order + 1 still fits the kernel's int32_t.
const double ORDER_MAX = static_cast<double>(std::numeric_limits<int32_t>::max() - 1);

// Zero-filled block of n doubles from the host; the host releases it after the call.
double* allocZeroState(int32_t n)
{
    return static_cast<double*>(mxCalloc(static_cast<std::size_t>(n), sizeof(double)));
}

}  // namespace

// The host calls this for every call of tolvane: state = tolvane(signal, order, lambda[, state]).
// Pre: outputs has at least one slot; inputs are the host's arrays, read and never written.
// The result, a new 1 x (order + 1) row, goes to outputs[0]; a bad call raises tolvane:<reason>.
void mexFunction(int outputCount, mxArray* outputs[], int inputCount, const mxArray* inputs[])
{
    // Count.
    if (inputCount < IN_COUNT_MIN)
        return fail("tolvane:notEnoughInputs",
                    "needs at least 3 inputs (signal, order, lambda); " TOLVANE_USAGE);
    if (inputCount > IN_COUNT_MAX)
        return fail("tolvane:tooManyInputs",
                    "takes at most 4 inputs (signal, order, lambda, state); " TOLVANE_USAGE);
    if (outputCount > OUT_COUNT_MAX)
        return fail("tolvane:tooManyOutputs",
                    "returns one output, the cascade state; " TOLVANE_USAGE);
    const bool hasState = inputCount == IN_STATE + 1;

    // Class.
    if (!isRealFullDouble(inputs[IN_SIGNAL]))
        return fail("tolvane:signalNotRealDouble",
                    "signal (input 1) must be a real, full double array; convert with double() "
                    "(complex, sparse, single, integer, logical and char are not accepted)");
    if (!isRealFullNumeric(inputs[IN_ORDER]))
        return fail("tolvane:orderNotRealScalar", ORDER_NOT_SCALAR);
    if (!isRealFullNumeric(inputs[IN_LAMBDA]))
        return fail("tolvane:lambdaNotRealScalar", LAMBDA_NOT_SCALAR);
    if (hasState && !isRealFullDouble(inputs[IN_STATE]))
        return fail("tolvane:stateNotRealDouble",
                    "state (input 4) must be a real, full double array, such as the result of an "
                    "earlier call; convert with double()");

    // Shape.
    if (mxGetNumberOfElements(inputs[IN_ORDER]) != 1)
        return fail("tolvane:orderNotRealScalar", ORDER_NOT_SCALAR);
    if (mxGetNumberOfElements(inputs[IN_LAMBDA]) != 1)
        return fail("tolvane:lambdaNotRealScalar", LAMBDA_NOT_SCALAR);

    // Value, each checked before it is converted.
    const double orderValue = std::trunc(mxGetScalar(inputs[IN_ORDER]));
    if (!std::isfinite(orderValue))
        return fail("tolvane:orderNotFinite", "order (input 2) must be finite, not NaN or Inf");
    if (orderValue < -1.0 || orderValue > ORDER_MAX)
        return fail("tolvane:orderOutOfRange",
                    "order (input 2) must lie between -1 and 2147483646 after truncation toward "
                    "zero");
    const int32_t order = static_cast<int32_t>(orderValue);
    const int32_t stateLength = order + 1;
    if (hasState &&
        mxGetNumberOfElements(inputs[IN_STATE]) < static_cast<std::size_t>(stateLength))
        return fail("tolvane:stateTooShort",
                    "state (input 4) must hold at least order + 1 elements, as the result of an "
                    "earlier call with the same order does");
    const double lambda = mxGetScalar(inputs[IN_LAMBDA]);

    // Work.
    const double* samples = mxGetPr(inputs[IN_SIGNAL]);
    const std::size_t count = sampleCount(inputs[IN_SIGNAL]);
    const double* start = hasState ? mxGetPr(inputs[IN_STATE]) : allocZeroState(stateLength);
    mxArray* result = mxCreateDoubleMatrix(1, static_cast<std::size_t>(stateLength), mxREAL);
    outputs[OUT_STATE] = result;
    double* state = mxGetPr(result);
    for (int32_t k = 0; k < stateLength; ++k)
        state[k] = start[k];
    allpassCascadeSplit(samples, order, lambda, count, state,
                        std::numeric_limits<int32_t>::max());
}
