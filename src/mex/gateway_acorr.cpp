// MEX gateway of tolvane_acorr, the warped autocorrelation: checks the call, builds r and has
// the kernel run each frame through the cascade from rest, correlating it with every tap.
#include "gateway.h"

#include "tolvane/lpc.h"

namespace {

#define TOLVANE_ACORR_USAGE "usage: r = tolvane_acorr(x, order, lambda)"

enum InputSlot { IN_X = 0, IN_ORDER, IN_LAMBDA, IN_COUNT };
enum OutputSlot { OUT_R = 0, OUT_COUNT_MAX };

}  // namespace

// The host calls this for every call of tolvane_acorr: r = tolvane_acorr(x, order, lambda).
// Pre: outputs has at least one slot; inputs are the host's arrays, read and never written.
// r, (order + 1) x frames (a vector x is one frame, a matrix one frame a column), goes to
// outputs[0]: r(k+1, f) = sum over n of x(n, f) * tap_k(n, f). A bad call raises
// tolvane:<reason>.
void mexFunction(int outputCount, mxArray* outputs[], int inputCount, const mxArray* inputs[])
{
    stopWorkersAtExit();

    // Count.
    if (inputCount < IN_COUNT)
        return fail("tolvane:notEnoughInputs",
                    "needs 3 inputs (x, order, lambda), got %d; " TOLVANE_ACORR_USAGE, inputCount);
    if (inputCount > IN_COUNT)
        return fail("tolvane:tooManyInputs",
                    "takes 3 inputs (x, order, lambda), got %d; " TOLVANE_ACORR_USAGE, inputCount);
    if (outputCount > OUT_COUNT_MAX)
        return fail("tolvane:tooManyOutputs",
                    "returns one output, the autocorrelation, but %d were asked for; "
                    TOLVANE_ACORR_USAGE,
                    outputCount);

    // Class.
    const mxArray* x = inputs[IN_X];
    if (!requireRealDouble(x, "tolvane:xNotRealDouble", "x (input 1)", "double vector or matrix",
                           TOLVANE_ACORR_USAGE) ||
        !requireRealNumeric(inputs[IN_ORDER], "tolvane:orderNotRealScalar", "order (input 2)",
                            "8", TOLVANE_ACORR_USAGE) ||
        !requireRealNumeric(inputs[IN_LAMBDA], "tolvane:lambdaNotRealScalar", "lambda (input 3)",
                            "0.57", TOLVANE_ACORR_USAGE))
        return;

    // Shape.
    if (mxGetNumberOfDimensions(x) != 2)
        return fail("tolvane:xNotMatrix",
                    "x (input 1) must be a vector or a matrix with one frame a column, not an "
                    "array of %zu dimensions; " TOLVANE_ACORR_USAGE,
                    static_cast<std::size_t>(mxGetNumberOfDimensions(x)));
    if (!requireScalar(inputs[IN_ORDER], "tolvane:orderNotRealScalar", "order (input 2)", "8",
                       TOLVANE_ACORR_USAGE) ||
        !requireScalar(inputs[IN_LAMBDA], "tolvane:lambdaNotRealScalar", "lambda (input 3)",
                       "0.57", TOLVANE_ACORR_USAGE))
        return;
    // One frame for a vector (or an empty x), else one a column.
    const auto [oneFrame, frames, count] = columnsOf(x);

    // Value, each checked before it is converted.
    Order order;
    if (!readOrder(inputs[IN_ORDER], "order (input 2)", order))
        return;
    const std::size_t lags = static_cast<std::size_t>(order.value + 1);
    if (!doubleMatrixFits(lags, frames))
        return fail("tolvane:resultTooLarge",
                    "r (output 1) would be %zu x %zu doubles, more than this platform can address",
                    lags, frames);
    Memory memory;
    memory.add(lags, frames);
    memory.add(1, lpcWorkSize(order.value, frames));
    if (!requireMemory(memory, "tolvane:resultTooLarge", "r (output 1)", ""))
        return;
    const double lambda = scalarValue(inputs[IN_LAMBDA]);

    // Work: the kernel writes every element of r, zeros for frames of no samples. Its scratch
    // is the host's, freed when the call returns, as every host frees mxCalloc's blocks.
    mxArray* result = mxCreateDoubleMatrix(lags, frames, mxREAL);
    outputs[OUT_R] = result;
    double* work = static_cast<double*>(mxCalloc(lpcWorkSize(order.value, frames), sizeof(double)));
    acorrFrames(mxGetPr(x), order.value, lambda, count, frames, mxGetPr(result), work,
                kernelOptions());
}
