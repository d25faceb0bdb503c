// Wavefront schedule of the all-pass cascade over SIMD lanes, shared by every vector path.
// Included by one source file per instruction set, each compiled for that set only: everything
// here has internal linkage, so no copy built for a wider set can stand in for another.
//
// The straightforward loop runs the sections of one sample one after the other. The only chain
// no schedule can shorten runs along the samples: section k's output for sample i needs its
// output for sample i - 1 through one multiply, one add and one subtract. Here every section
// has a lane, and at step d section k works on sample d - offset(k), so all lanes of a step are
// independent. Each lane does exactly the operations of the plain loop, on the same operands,
// in the same order, so the results are the same bits.
//
// Layout: W lanes a vector, V vectors; section k sits in lane k / V of vector k % V. Section k
// feeds section k + 1, which is the same lane of the next vector, except at the end of a lane,
// where the value crosses to the next lane of vector 0. Each such crossing costs a shuffle, and
// one extra step of lag there keeps that shuffle off the chain: offset(k) = k + k / V.
#ifndef TOLVANE_WAVEFRONT_H
#define TOLVANE_WAVEFRONT_H

#include <cstdint>

#if defined(__clang__)
#define TOLVANE_UNROLL _Pragma("unroll")
#elif defined(__GNUC__)
#define TOLVANE_UNROLL _Pragma("GCC unroll 64")
#else
#define TOLVANE_UNROLL
#endif

namespace {

// Isa provides: type Vec, constant W, and set1, add, sub, mul, load, store, shiftIn (returns
// {x, v[0], ..., v[W-2]}), inRange (lane mask: lo <= d < hi), select (mask ? a : b).
template <class Isa, int V>
struct Wavefront {
    using Vec = typename Isa::Vec;
    static constexpr int W = Isa::W;
    static constexpr int LANES = W * V;

    // Runs in[0..count) through `order` sections (order <= W * V, count >= 1).
    // taps[0..order) holds taps 1..order and is updated; tap0 is the last input before in[0].
    // out, when not null, receives the last section's output for every sample; it may be in.
    static void run(const double* in, double* out, int32_t count, int32_t order, double lambda,
                    double tap0, double* taps)
    {
        alignas(64) double buffer[LANES];
        Vec cur[V], prev[V], prod[V];
        for (int k = 0; k < LANES; ++k)
            buffer[k] = 0.0;
        for (int k = 0; k < order; ++k)
            buffer[laneSlot(k)] = taps[k];
        const Vec lam = Isa::set1(lambda);
        TOLVANE_UNROLL
        for (int m = 0; m < V; ++m) {
            cur[m] = Isa::load(buffer + m * W);
            prev[m] = cur[m];
            prod[m] = Isa::mul(lam, cur[m]);
        }
        // First-lane inputs of vector 0 one step back: tap 0 and the lane ends' start values.
        Vec headPrev = Isa::shiftIn(cur[V - 1], tap0);

        // Per-lane offsets, for the masked steps at either end.
        Vec lo[V], hi[V];
        for (int m = 0; m < V; ++m) {
            alignas(64) double o[W];
            for (int l = 0; l < W; ++l)
                o[l] = static_cast<double>(l * V + m + l);
            lo[m] = Isa::load(o);
            hi[m] = Isa::add(lo[m], Isa::set1(static_cast<double>(count)));
        }

        const int32_t last = order - 1;
        const int32_t lastOffset = last + last / V;
        const int lastLane = last / V;
        const int lastVector = last % V;
        const int64_t steps = static_cast<int64_t>(count) + lastOffset;
        const int64_t steadyBegin = lastOffset;
        const int64_t steadyEnd = count;

        int64_t d = 0;
        for (; d < steps && d < steadyBegin; ++d)
            step<true>(d, in, out, count, lam, cur, prev, prod, headPrev, lo, hi, lastOffset,
                       lastLane, lastVector);
        for (; d < steadyEnd; ++d)
            step<false>(d, in, out, count, lam, cur, prev, prod, headPrev, lo, hi, lastOffset,
                        lastLane, lastVector);
        for (; d < steps; ++d)
            step<true>(d, in, out, count, lam, cur, prev, prod, headPrev, lo, hi, lastOffset,
                       lastLane, lastVector);

        TOLVANE_UNROLL
        for (int m = 0; m < V; ++m)
            Isa::store(buffer + m * W, cur[m]);
        for (int k = 0; k < order; ++k)
            taps[k] = buffer[laneSlot(k)];
    }

private:
    // Index in the stored vectors of section k: lane k / V of vector k % V.
    static int laneSlot(int k) { return (k % V) * W + k / V; }

    template <bool Masked>
    static inline void step(int64_t d, const double* in, double* out, int32_t count, Vec lam,
                            Vec (&cur)[V], Vec (&prev)[V], Vec (&prod)[V], Vec& headPrev,
                            const Vec (&lo)[V], const Vec (&hi)[V], int32_t lastOffset,
                            int lastLane, int lastVector)
    {
        // Vector 0 reads the sample and, in its other lanes, the lane ends two steps back.
        const Vec head = Isa::shiftIn(prev[V - 1], d < count ? in[d] : 0.0);
        const Vec headProd = Isa::mul(lam, head);
        Vec next[V];
        TOLVANE_UNROLL
        for (int m = V - 1; m >= 0; --m) {
            const Vec upPrev = m == 0 ? headPrev : prev[m - 1];
            const Vec upProd = m == 0 ? headProd : prod[m - 1];
            next[m] = Isa::sub(Isa::add(prod[m], upPrev), upProd);
        }
        const Vec dv = Isa::set1(static_cast<double>(d));
        TOLVANE_UNROLL
        for (int m = 0; m < V; ++m) {
            prev[m] = cur[m];
            cur[m] = Masked ? Isa::select(Isa::inRange(dv, lo[m], hi[m]), next[m], cur[m]) : next[m];
            prod[m] = Isa::mul(lam, cur[m]);
        }
        headPrev = head;
        if (out != nullptr && d >= lastOffset && d - lastOffset < count) {
            alignas(64) double lane[W];
            Isa::store(lane, cur[lastVector]);
            out[d - lastOffset] = lane[lastLane];
        }
    }
};

// Runs the cascade over in[0..count) for any order >= 1, with the Isa's schedule for up to
// W * VMAX sections at a time; longer cascades go group by group over blocks of samples kept
// on the stack. state[0..order] as allpassCascade; count >= 1.
template <class Isa, int VMAX>
struct Cascade {
    static constexpr int W = Isa::W;
    static constexpr int GROUP = W * VMAX;
    static constexpr int32_t BLOCK = 2048;

    static void run(const double* samples, int32_t order, double lambda, int32_t count,
                    double* state)
    {
        if (order <= GROUP) {
            group(samples, nullptr, count, order, lambda, state[0], state + 1);
        } else {
            alignas(64) double block[BLOCK];
            for (int32_t first = 0; first < count; first += BLOCK) {
                const int32_t n = count - first < BLOCK ? count - first : BLOCK;
                const double* in = samples + first;
                double tap0 = state[0];
                for (int32_t g = 0; g < order; g += GROUP) {
                    const int32_t size = order - g < GROUP ? order - g : GROUP;
                    // This group's last tap is the next group's input: keep its value before
                    // the block, which the next group needs as its previous input.
                    const double nextTap0 = state[g + size];
                    group(in, g + size < order ? block : nullptr, n, size, lambda, tap0,
                          state + g + 1);
                    in = block;
                    tap0 = nextTap0;
                }
                state[0] = samples[first + n - 1];
            }
            return;
        }
        state[0] = samples[count - 1];
    }

private:
    template <int V = 1>
    static void group(const double* in, double* out, int32_t count, int32_t order, double lambda,
                      double tap0, double* taps)
    {
        if constexpr (V < VMAX) {
            if (order > W * V)
                return group<V + 1>(in, out, count, order, lambda, tap0, taps);
        }
        Wavefront<Isa, V>::run(in, out, count, order, lambda, tap0, taps);
    }
};

}  // namespace

#endif
