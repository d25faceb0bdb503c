// MEX gateway of tolvane_lpc, warped linear prediction by the autocorrelation method: checks
// the call and has the kernel take each frame's warped autocorrelation from rest, divide it by
// the frame's length and run Levinson-Durbin on it.
#include "gateway.h"

#include "tolvane/lpc.h"

namespace {

#define TOLVANE_LPC_USAGE "usage: [a, g] = tolvane_lpc(x, p, lambda)"

enum InputSlot { IN_X = 0, IN_P, IN_LAMBDA, IN_COUNT };
enum OutputSlot { OUT_A = 0, OUT_G, OUT_COUNT_MAX };

}  // namespace

// The host calls this for every call of tolvane_lpc: [a, g] = tolvane_lpc(x, p, lambda).
// Pre: outputs has at least one slot, two if outputCount is 2; inputs are the host's arrays,
// read and never written. a, frames x (p + 1) (a vector x is one frame, a matrix one frame a
// column), goes to outputs[0], one frame a row: levinsonFrames on r(k+1, f) / N, where
// r(k+1, f) = sum over n of x(n, f) * tap_k(n, f) and N the frame's length; g, frames x 1, to
// outputs[1] when asked for. A frame of no samples counts as silent. A bad call raises
// tolvane:<reason>.
void mexFunction(int outputCount, mxArray* outputs[], int inputCount, const mxArray* inputs[])
{
    stopWorkersAtExit();

    // Count.
    if (inputCount < IN_COUNT)
        return fail("tolvane:notEnoughInputs",
                    "needs 3 inputs (x, p, lambda), got %d; " TOLVANE_LPC_USAGE, inputCount);
    if (inputCount > IN_COUNT)
        return fail("tolvane:tooManyInputs",
                    "takes 3 inputs (x, p, lambda), got %d; " TOLVANE_LPC_USAGE, inputCount);
    if (outputCount > OUT_COUNT_MAX)
        return fail("tolvane:tooManyOutputs",
                    "returns two outputs, the predictor and its error, but %d were asked for; "
                    TOLVANE_LPC_USAGE,
                    outputCount);

    // Class.
    const mxArray* x = inputs[IN_X];
    if (!requireRealDouble(x, "tolvane:xNotRealDouble", "x (input 1)", "double vector or matrix",
                           TOLVANE_LPC_USAGE) ||
        !requireRealNumeric(inputs[IN_P], "tolvane:orderNotRealScalar", "p (input 2)", "12",
                            TOLVANE_LPC_USAGE) ||
        !requireRealNumeric(inputs[IN_LAMBDA], "tolvane:lambdaNotRealScalar", "lambda (input 3)",
                            "0.57", TOLVANE_LPC_USAGE))
        return;

    // Shape.
    if (mxGetNumberOfDimensions(x) != 2)
        return fail("tolvane:xNotMatrix",
                    "x (input 1) must be a vector or a matrix with one frame a column, not an "
                    "array of %zu dimensions; " TOLVANE_LPC_USAGE,
                    static_cast<std::size_t>(mxGetNumberOfDimensions(x)));
    if (!requireScalar(inputs[IN_P], "tolvane:orderNotRealScalar", "p (input 2)", "12",
                       TOLVANE_LPC_USAGE) ||
        !requireScalar(inputs[IN_LAMBDA], "tolvane:lambdaNotRealScalar", "lambda (input 3)",
                       "0.57", TOLVANE_LPC_USAGE))
        return;
    // One frame for a vector (or an empty x), else one a column, as tolvane_acorr takes them.
    const auto [oneFrame, frames, count] = columnsOf(x);

    // Value, each checked before it is converted. A predictor needs p >= 0, where the
    // cascades take an order of -1.
    Order order;
    if (!readOrder(inputs[IN_P], "p (input 2)", order, 0))
        return;
    const std::size_t lags = static_cast<std::size_t>(order.value) + 1;
    if (!doubleMatrixFits(frames, lags))
        return fail("tolvane:resultTooLarge",
                    "a (output 1) would be %zu x %zu doubles, more than this platform can address",
                    frames, lags);
    // The kernel's batch of frames at a time into a block of columns.
    const std::size_t batch = lpcBatch(order.value, frames);
    Memory memory;
    memory.add(frames, lags);
    memory.add(frames, 1);
    memory.add(lags, batch);
    memory.add(1, lpcWorkSize(order.value, batch));
    if (!requireMemory(memory, "tolvane:resultTooLarge", "a (output 1)", ""))
        return;
    const double lambda = scalarValue(inputs[IN_LAMBDA]);

    // Work. a is one frame a row, g one a row of a column (scratch when not asked for). The
    // kernel writes each frame's coefficients together, so a batch of frames at a time goes
    // to a block of columns and from there to the frames' rows of a. The scratch blocks are
    // the host's, freed when the call returns, as every host frees mxCalloc's blocks.
    mxArray* coefficients = mxCreateDoubleMatrix(frames, lags, mxREAL);
    outputs[OUT_A] = coefficients;
    double* a = mxGetPr(coefficients);
    double* g;
    if (outputCount > OUT_G) {
        outputs[OUT_G] = mxCreateDoubleMatrix(frames, 1, mxREAL);
        g = mxGetPr(outputs[OUT_G]);
    } else {
        g = static_cast<double*>(mxCalloc(frames, sizeof(double)));
    }
    double* work = static_cast<double*>(mxCalloc(lpcWorkSize(order.value, batch), sizeof(double)));
    double* columns = static_cast<double*>(mxCalloc(lags * batch, sizeof(double)));
    const double* samples = mxGetPr(x);
    const KernelOptions options = kernelOptions();
    for (std::size_t f = 0; f < frames; f += batch) {
        const std::size_t n = frames - f < batch ? frames - f : batch;
        lpcFrames(samples + f * count, order.value, lambda, count, n, columns, g + f, work,
                  options);
        for (std::size_t k = 0; k < lags; ++k)
            for (std::size_t i = 0; i < n; ++i)
                a[k * frames + f + i] = columns[i * lags + k];
    }
}
