#include "allpass.h"

void allpassCascade(const double* samples, int32_t order, double lambda, int32_t count,
                    double* state)
{
    for (int32_t i = 0; i < count; ++i) {
        double a = samples[i];
        for (int32_t j = 0; j < order; ++j) {
            // state[j + 1] is read as this section's previous output before anything writes it.
            const double t = ((lambda * state[j + 1]) + state[j]) - (lambda * a);
            state[j] = a;
            a = t;
        }
        if (order >= 0)
            state[order] = a;
    }
}

void allpassCascadeSplit(const double* samples, int32_t order, double lambda, std::size_t count,
                         double* state, int32_t maxPiece)
{
    const std::size_t piece = static_cast<std::size_t>(maxPiece);
    while (count > 0) {
        const std::size_t n = count < piece ? count : piece;
        allpassCascade(samples, order, lambda, static_cast<int32_t>(n), state);
        samples += n;
        count -= n;
    }
}
