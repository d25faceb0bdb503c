// The warped pole-zero filter: its plain loop, the yardstick of every path, and the choice of
// path for a call.

#include "fp_exact.h"

#include "tolvane/iir.h"

#include "allpass_paths.h"
#include "iir_paths.h"
#include "iir_lanes.h"
#include "isa/portable/isa_scalar.h"

namespace {

// One channel, as iirFilterFrames's contract writes it: w from the feedback chain over the taps
// as they stand, then the cascade with w and the weighted sum of its new taps.
void plainChannel(const IirFilter& f, const double* coef, const double* x, std::size_t len,
                  double* t, double* y)
{
    const int32_t order = iirOrder(f);
    const double lambda = f.lambda;
    for (std::size_t i = 0; i < len; ++i) {
        double w = x[i] / f.gain;
        if (f.na >= 1) {
            double q = (lambda * t[1]) + t[0];
            w = w - coef[1] * q;
            for (int32_t k = 2; k <= f.na; ++k) {
                q = ((lambda * t[k]) + t[k - 1]) - (lambda * q);
                w = w - coef[k] * q;
            }
        }
        double u = w;
        double sum = f.nb >= 0 ? f.b[0] * u : 0.0;
        for (int32_t k = 1; k <= order; ++k) {
            const double next = ((lambda * t[k]) + t[k - 1]) - (lambda * u);
            t[k - 1] = u;
            u = next;
            if (k <= f.nb)
                sum = sum + f.b[k] * u;
        }
        t[order] = u;
        y[i] = sum;
    }
}

// The path for `channels` channels: the fewest groups of lanes, and of those the narrowest
// vector, since one group is one dependent chain whatever its width.
const AllpassPathInfo& bestFor(std::size_t channels)
{
    const AllpassPathInfo* best = &allpassPathInfo(AllpassPath::plain);
    std::size_t bestGroups = 0;
    for (const AllpassPathInfo& row : allpassPaths()) {
        if (!row.available || row.lanes < 1)
            continue;
        const std::size_t lanes = static_cast<std::size_t>(row.lanes);
        const std::size_t groups = (channels + lanes - 1) / lanes;
        if (best->lanes < 1 || groups < bestGroups ||
            (groups == bestGroups && row.lanes < best->lanes)) {
            best = &row;
            bestGroups = groups;
        }
    }
    return *best;
}

}  // namespace

IirScratch iirScratch(const IirFilter& f, double* work, int lanes)
{
    double* coef = work;
    for (int32_t k = 1; k <= f.na; ++k)
        coef[k] = f.a[k] / f.gain;
    const std::uintptr_t after = reinterpret_cast<std::uintptr_t>(work + f.na + 1);
    const std::uintptr_t line = 64;
    double* next = reinterpret_cast<double*>((after + line - 1) & ~(line - 1));
    const std::size_t row =
        (static_cast<std::size_t>(iirOrder(f)) + 1) * static_cast<std::size_t>(lanes);
    return {coef, next, next + row, next + 2 * row};
}

void iirPlainFrames(const IirFilter& f, const double* samples, std::size_t len,
                    std::size_t channels, double* states, double* y, double* work)
{
    const std::size_t stride = static_cast<std::size_t>(iirOrder(f)) + 1;
    const double* coef = iirScratch(f, work, 1).coef;
    for (std::size_t c = 0; c < channels; ++c)
        plainChannel(f, coef, samples + c * len, len, states + c * stride, y + c * len);
}

void iirScalarFrames(const IirFilter& f, const double* samples, std::size_t len,
                     std::size_t channels, double* states, double* y, double* work)
{
    IirLanes<Scalar>::run(f, samples, len, channels, states, y, work);
}

double iirLoopGain(const double* a, int32_t na, double lambda)
{
    double gain = a[0];
    double g = 1.0;
    for (int32_t k = 1; k <= na; ++k) {
        g = g * -lambda;
        gain = gain + a[k] * g;
    }
    return gain;
}

std::size_t iirWorkSize(int32_t order)
{
    // The coefficients, a cache line to align what follows, two rows of order + 1 vectors of
    // up to 8 lanes, and one vector of samples.
    const std::size_t rows = static_cast<std::size_t>(order) + 1;
    return rows + 8 + (2 * rows + 1) * 8;
}

IirFramesFn iirPlan(std::size_t channels)
{
    // A lone channel is one dependent chain: plain doubles run it as fast as any vector, and
    // without gathering its samples into one.
    if (channels == 1)
        return iirScalarFrames;
    return bestFor(channels).iirFrames;
}

void iirFilterFrames(const IirFilter& f, const double* samples, std::size_t len,
                     std::size_t channels, double* states, double* y, double* work)
{
    if (len == 0 || channels == 0)
        return;
    iirPlan(channels)(f, samples, len, channels, states, y, work);
}
