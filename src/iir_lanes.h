// The warped pole-zero filter on a vector path: one channel a lane, every lane running
// iirFilterFrames's operations in its order, so each channel gets the bits of the plain loop
// whatever the vector's width. Included by the instruction sets' files, after their Isa type.
#ifndef TOLVANE_IIR_LANES_H
#define TOLVANE_IIR_LANES_H

#include "allpass_paths.h"
#include "iir.h"

#include <cstddef>
#include <cstdint>

namespace {

// The scratch, aligned for Isa's loads: for section k, next[k * W ..] holds the past's part
// lambda * t_k + t_(k-1) of the coming sample, lane by lane, and taps[k * W ..] tap k.
template <class Isa>
struct IirLanes {
    using Vec = typename Isa::Vec;
    static constexpr int W = Isa::W;

    // One group of up to W channels, from channel `first`; lanes past `used` run zeros.
    static void group(const IirFilter& f, const double* samples, std::size_t len,
                      std::size_t first, int used, double* states, double* y, double* work)
    {
        const int32_t order = iirOrder(f);
        const std::size_t stride = static_cast<std::size_t>(order) + 1;
        double* next = alignedScratch(work);
        double* taps = next + stride * W;
        double* io = taps + stride * W;
        for (int32_t k = 0; k <= order; ++k)
            for (int j = 0; j < W; ++j)
                taps[k * W + j] =
                    j < used ? states[(first + static_cast<std::size_t>(j)) * stride +
                                      static_cast<std::size_t>(k)]
                             : 0.0;

        const Vec lambda = Isa::set1(f.lambda);
        const Vec gain = Isa::set1(f.gain);
        const Vec b0 = Isa::set1(f.nb >= 0 ? f.b[0] : 0.0);
        // The past's part of every tap, and the feedback sum, for the first sample: the pass
        // below does both for each later sample while it advances the taps.
        Vec feedback = Isa::set1(0.0);
        {
            Vec q = Isa::set1(0.0);
            for (int32_t k = 1; k <= order; ++k) {
                const Vec p = Isa::add(Isa::mul(lambda, Isa::load(taps + k * W)),
                                       Isa::load(taps + (k - 1) * W));
                Isa::store(next + k * W, p);
                if (k <= f.na)
                    feedback = feed(f, k, lambda, p, q, feedback);
            }
        }
        for (std::size_t i = 0; i < len; ++i) {
            for (int j = 0; j < W; ++j)
                io[j] = j < used ? samples[(first + static_cast<std::size_t>(j)) * len + i] : 0.0;
            const Vec x = Isa::load(io);
            const Vec w = Isa::div(f.na >= 1 ? Isa::sub(x, feedback) : x, gain);
            // Section k advances tap k with w's new tap k - 1 (u), and at once takes the past's
            // part of the next sample, which needs only the new taps k - 1 and k: so the next
            // sample's feedback chain runs a section behind this one's taps, not after them.
            Vec u = w;
            Vec sum = f.nb >= 0 ? Isa::mul(b0, u) : b0;
            Vec q = Isa::set1(0.0);
            Vec coming = Isa::set1(0.0);
            Isa::store(taps, u);
            for (int32_t k = 1; k <= order; ++k) {
                const Vec t = Isa::sub(Isa::load(next + k * W), Isa::mul(lambda, u));
                if (k <= f.nb)
                    sum = Isa::add(sum, Isa::mul(Isa::set1(f.b[k]), t));
                const Vec p = Isa::add(Isa::mul(lambda, t), u);
                Isa::store(next + k * W, p);
                if (k <= f.na)
                    coming = feed(f, k, lambda, p, q, coming);
                Isa::store(taps + k * W, t);
                u = t;
            }
            feedback = coming;
            Isa::store(io, sum);
            for (int j = 0; j < used; ++j)
                y[(first + static_cast<std::size_t>(j)) * len + i] = io[j];
        }

        for (int32_t k = 0; k <= order; ++k)
            for (int j = 0; j < used; ++j)
                states[(first + static_cast<std::size_t>(j)) * stride +
                       static_cast<std::size_t>(k)] = taps[k * W + j];
    }

    // Section k's step of the feedback chain: q becomes q_k from the past's part p, and the
    // sum so far takes a_k * q_k (a1 * q1 starts it).
    static Vec feed(const IirFilter& f, int32_t k, Vec lambda, Vec p, Vec& q, Vec sum)
    {
        const Vec ak = Isa::set1(f.a[k]);
        if (k == 1) {
            q = p;
            return Isa::mul(ak, q);
        }
        q = Isa::sub(p, Isa::mul(lambda, q));
        return Isa::add(sum, Isa::mul(ak, q));
    }

    static double* alignedScratch(double* work)
    {
        const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(work);
        const std::uintptr_t line = 64;
        return reinterpret_cast<double*>((at + line - 1) & ~(line - 1));
    }

    static void run(const IirFilter& f, const double* samples, std::size_t len,
                    std::size_t channels, double* states, double* y, double* work)
    {
        for (std::size_t first = 0; first < channels; first += W) {
            const std::size_t left = channels - first;
            group(f, samples, len, first, left < static_cast<std::size_t>(W) ? static_cast<int>(left) : W,
                  states, y, work);
        }
    }
};

// The kernel's table row with Isa's pole-zero filter added.
template <class Isa>
AllpassKernel withIirLanes(AllpassKernel kernel)
{
    kernel.iirFrames = IirLanes<Isa>::run;
    return kernel;
}

}  // namespace

#endif
