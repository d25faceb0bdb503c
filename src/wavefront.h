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

// The step must be inlined into its loop so that the lane vectors live in registers.
#if defined(__GNUC__) || defined(__clang__)
#define TOLVANE_INLINE inline __attribute__((always_inline))
#elif defined(_MSC_VER)
#define TOLVANE_INLINE __forceinline
#else
#define TOLVANE_INLINE inline
#endif

// The lanes held in memory alias nothing else the step touches.
#define TOLVANE_RESTRICT __restrict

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
        for (int k = 0; k < LANES; ++k)
            buffer[k] = 0.0;
        for (int k = 0; k < order; ++k)
            buffer[laneSlot(k)] = taps[k];

        // Each lane's values after the last two steps. Few lanes: both sets in registers.
        // Many: both in memory, as the registers cannot hold them, and one step is then long
        // enough to cover a store forwarded to a load.
        alignas(64) Vec ring[2][V];
        TOLVANE_UNROLL
        for (int m = 0; m < V; ++m) {
            ring[0][m] = Isa::load(buffer + m * W);
            ring[1][m] = ring[0][m];
        }
        const Vec lam = Isa::set1(lambda);
        // Vector 0's inputs one step back: tap 0, and in the other lanes the lane ends' starts.
        Vec headPrev = Isa::shiftIn(ring[0][V - 1], tap0);

        // Per-lane offsets, for the masked steps at either end.
        Vec lo[V], hi[V];
        for (int m = 0; m < V; ++m) {
            alignas(64) double o[W];
            for (int l = 0; l < W; ++l)
                o[l] = static_cast<double>(l * V + m + l);
            lo[m] = Isa::load(o);
            hi[m] = Isa::add(lo[m], Isa::set1(static_cast<double>(count)));
        }

        const Shape shape{count, order - 1 + (order - 1) / V, (order - 1) / V, (order - 1) % V};
        const int64_t steps = static_cast<int64_t>(count) + shape.lastOffset;
        const int64_t fillEnd = steps < shape.lastOffset ? steps : shape.lastOffset;
        int64_t d = 0;
        if constexpr (V <= REGISTER_VECTORS) {
            Vec cur[V], prev[V];
            TOLVANE_UNROLL
            for (int m = 0; m < V; ++m) {
                cur[m] = ring[0][m];
                prev[m] = ring[0][m];
            }
            for (; d < fillEnd; ++d)
                stepInRegisters<true>(d, in, out, shape, lam, cur, prev, headPrev, lo, hi);
            for (; d < count; ++d)
                stepInRegisters<false>(d, in, out, shape, lam, cur, prev, headPrev, lo, hi);
            for (; d < steps; ++d)
                stepInRegisters<true>(d, in, out, shape, lam, cur, prev, headPrev, lo, hi);
            TOLVANE_UNROLL
            for (int m = 0; m < V; ++m)
                Isa::store(buffer + m * W, cur[m]);
        } else {
            for (; d < fillEnd; ++d)
                stepInMemory<true>(d, in, out, shape, lam, ring[(d + 1) & 1], ring[d & 1],
                                   headPrev, lo, hi);
            for (; d < count; ++d)
                stepInMemory<false>(d, in, out, shape, lam, ring[(d + 1) & 1], ring[d & 1],
                                    headPrev, lo, hi);
            for (; d < steps; ++d)
                stepInMemory<true>(d, in, out, shape, lam, ring[(d + 1) & 1], ring[d & 1],
                                   headPrev, lo, hi);
            for (int m = 0; m < V; ++m)
                Isa::store(buffer + m * W, ring[(steps - 1) & 1][m]);
        }
        for (int k = 0; k < order; ++k)
            taps[k] = buffer[laneSlot(k)];
    }

private:
    // Two sets of V vectors, a vector for lambda and a few temporaries fit 16 registers.
    static constexpr int REGISTER_VECTORS = 6;

    struct Shape {
        int32_t count;
        int32_t lastOffset;  // the last section's output for sample i comes at step i + lastOffset
        int lastLane;
        int lastVector;
    };

    // Index in the stored vectors of section k: lane k / V of vector k % V.
    static int laneSlot(int k) { return (k % V) * W + k / V; }

    static TOLVANE_INLINE Vec headAt(int64_t d, const double* in, const Shape shape, Vec lastTwoBack)
    {
        return Isa::shiftIn(lastTwoBack, d < shape.count ? in[d] : 0.0);
    }

    static TOLVANE_INLINE void emit(int64_t d, double* out, const Shape shape, Vec lastVector)
    {
        if (out != nullptr && d >= shape.lastOffset && d - shape.lastOffset < shape.count) {
            alignas(64) double lane[W];
            Isa::store(lane, lastVector);
            out[d - shape.lastOffset] = lane[shape.lastLane];
        }
    }

    // One step with every lane in registers: cur holds the values after step d - 1 and prev
    // those after d - 2; on return, after d and d - 1.
    template <bool Masked>
    static TOLVANE_INLINE void stepInRegisters(int64_t d, const double* in, double* out,
                                               const Shape shape, Vec lam, Vec (&cur)[V],
                                               Vec (&prev)[V], Vec& headPrev, const Vec (&lo)[V],
                                               const Vec (&hi)[V])
    {
        const Vec head = headAt(d, in, shape, prev[V - 1]);
        Vec prod[V + 1];
        prod[0] = Isa::mul(lam, head);
        TOLVANE_UNROLL
        for (int m = 0; m < V; ++m)
            prod[m + 1] = Isa::mul(lam, cur[m]);
        const Vec dv = Isa::set1(static_cast<double>(d));
        TOLVANE_UNROLL
        for (int m = V - 1; m >= 0; --m) {
            // ((lambda * own previous output) + previous input) - lambda * input, as written.
            const Vec upPrev = m == 0 ? headPrev : prev[m - 1];
            const Vec next = Isa::sub(Isa::add(prod[m + 1], upPrev), prod[m]);
            prev[m] = cur[m];
            cur[m] = Masked ? Isa::select(Isa::inRange(dv, lo[m], hi[m]), next, cur[m]) : next;
        }
        headPrev = head;
        emit(d, out, shape, cur[shape.lastVector]);
    }

    // The same step with the lanes in memory: now holds the values after step d - 1; older
    // those after d - 2, overwritten with those after d. Vectors go from last to first so that
    // each is overwritten only after the next vector has read it.
    template <bool Masked>
    static TOLVANE_INLINE void stepInMemory(int64_t d, const double* in, double* out,
                                            const Shape shape, Vec lam,
                                            const Vec* TOLVANE_RESTRICT now,
                                            Vec* TOLVANE_RESTRICT older, Vec& headPrev, const Vec (&lo)[V],
                                            const Vec (&hi)[V])
    {
        const Vec head = headAt(d, in, shape, older[V - 1]);
        const Vec dv = Isa::set1(static_cast<double>(d));
        Vec prodOwn = Isa::mul(lam, now[V - 1]);
        for (int m = V - 1; m >= 0; --m) {
            const Vec up = m == 0 ? head : now[m - 1];
            const Vec upPrev = m == 0 ? headPrev : older[m - 1];
            const Vec prodUp = Isa::mul(lam, up);
            const Vec next = Isa::sub(Isa::add(prodOwn, upPrev), prodUp);
            older[m] = Masked ? Isa::select(Isa::inRange(dv, lo[m], hi[m]), next, now[m]) : next;
            prodOwn = prodUp;
        }
        headPrev = head;
        emit(d, out, shape, older[shape.lastVector]);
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
