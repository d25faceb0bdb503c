// Warped linear prediction frame by frame: the correlation's sums from rest, a batch of frames
// at a time through allpassCorrelateFrames, and Levinson-Durbin on them.
#include "fp_exact.h"

#include "tolvane/lpc.h"

#include "tolvane/allpass.h"
#include "tolvane/levinson.h"

namespace {

// Frames a kernel call, fewer where the order is high, so that a batch's two blocks of scratch
// (states and sums) take at most 512 KiB each, or one frame's.
const std::size_t FRAMES_AT_ONCE = 256;
const std::size_t SCRATCH_DOUBLES = 65536;

std::size_t batchOf(std::size_t lags, std::size_t frames)
{
    std::size_t batch = lags == 0 ? FRAMES_AT_ONCE : SCRATCH_DOUBLES / lags;
    batch = batch < 1 ? 1 : batch > FRAMES_AT_ONCE ? FRAMES_AT_ONCE : batch;
    return frames < batch ? frames : batch;
}

// The sums of frames f .. f + n - 1 into sums, from -0.0 (which adds as nothing, so each sum
// starts from its first product), with states from zero.
void correlateBatch(const double* samples, int32_t order, double lambda, std::size_t len,
                    std::size_t n, double* sums, double* states, const KernelOptions& options)
{
    const std::size_t lags = static_cast<std::size_t>(order) + 1;
    for (std::size_t k = 0; k < lags * n; ++k) {
        states[k] = 0.0;
        sums[k] = -0.0;
    }
    allpassCorrelateFrames(samples, order, lambda, len, n, states, sums, options);
}

}  // namespace

std::size_t lpcBatch(int32_t order, std::size_t frames)
{
    return batchOf(order >= 0 ? static_cast<std::size_t>(order) + 1 : 0, frames);
}

std::size_t lpcWorkSize(int32_t order, std::size_t frames)
{
    const std::size_t lags = order >= 0 ? static_cast<std::size_t>(order) + 1 : 0;
    return 2 * lags * batchOf(lags, frames);
}

void acorrFrames(const double* samples, int32_t order, double lambda, std::size_t len,
                 std::size_t frames, double* r, double* work, const KernelOptions& options)
{
    if (order < 0)
        return;
    const std::size_t lags = static_cast<std::size_t>(order) + 1;
    if (len == 0) {
        for (std::size_t k = 0; k < lags * frames; ++k)
            r[k] = 0.0;
        return;
    }
    const std::size_t batch = batchOf(lags, frames);
    for (std::size_t f = 0; f < frames; f += batch) {
        const std::size_t n = frames - f < batch ? frames - f : batch;
        correlateBatch(samples + f * len, order, lambda, len, n, r + f * lags, work, options);
    }
}

void lpcFrames(const double* samples, int32_t order, double lambda, std::size_t len,
               std::size_t frames, double* a, double* g, double* work,
               const KernelOptions& options)
{
    const std::size_t lags = static_cast<std::size_t>(order) + 1;
    if (len == 0) {
        for (std::size_t f = 0; f < frames; ++f) {
            a[f * lags] = 1.0;
            for (std::size_t k = 1; k < lags; ++k)
                a[f * lags + k] = 0.0;
            g[f] = 0.0;
        }
        return;
    }
    const std::size_t batch = batchOf(lags, frames);
    double* states = work;
    double* sums = work + lags * batch;
    const double length = static_cast<double>(len);
    for (std::size_t f = 0; f < frames; f += batch) {
        const std::size_t n = frames - f < batch ? frames - f : batch;
        correlateBatch(samples + f * len, order, lambda, len, n, sums, states, options);
        for (std::size_t k = 0; k < lags * n; ++k)
            sums[k] = sums[k] / length;
        levinsonFrames(sums, order, n, a + f * lags, g + f);
    }
}
