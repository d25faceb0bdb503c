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

#if defined(__GNUC__) || defined(__clang__)
#define TOLVANE_NOINLINE __attribute__((noinline))
#elif defined(_MSC_VER)
#define TOLVANE_NOINLINE __declspec(noinline)
#else
#define TOLVANE_NOINLINE
#endif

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
template <class Isa, int V, bool Emit>
struct Wavefront {
    using Vec = typename Isa::Vec;
    static constexpr int W = Isa::W;
    static constexpr int LANES = W * V;

    // Runs in[0..count) through `order` sections (order <= W * V, count >= 1).
    // taps[0..order) holds taps 1..order and is updated; tap0 is the last input before in[0].
    // With Emit, out receives the last section's output for every sample (it may be in), and
    // order is W * V, so that the last section sits in the last lane of the last vector.
    static void run(const double* in, double* out, int32_t count, int32_t order, double lambda,
                    double tap0, double* taps)
    {
        alignas(64) double buffer[LANES];
        for (int k = 0; k < LANES; ++k)
            buffer[k] = 0.0;
        for (int k = 0; k < order; ++k)
            buffer[laneSlot(k)] = taps[k];

        // Each lane's values after the last two steps, kept here between the phases: ring[0]
        // after the last step, ring[1] and ring[2] in turn after the one before.
        alignas(64) Vec ring[3][V];
        TOLVANE_UNROLL
        for (int m = 0; m < V; ++m) {
            ring[0][m] = Isa::load(buffer + m * W);
            ring[1][m] = ring[0][m];
            ring[2][m] = ring[0][m];
        }
        // Vector 0's inputs one step back: tap 0, and in the other lanes the lane ends' starts.
        Vec headPrev = Isa::shiftIn(ring[0][V - 1], tap0);

        // Filling the lanes, the steady state where every lane has a sample, and draining:
        // each phase a function of its own, so that the steady loop's registers serve it alone.
        const Shape shape{count, order - 1 + (order - 1) / V};
        const int64_t steps = static_cast<int64_t>(count) + shape.lastOffset;
        const int64_t fillEnd = steps < shape.lastOffset ? steps : shape.lastOffset;
        const int64_t drainBegin = fillEnd > count ? fillEnd : count;
        phase<true>(0, fillEnd, in, out, shape, lambda, ring, headPrev);
        phase<false>(fillEnd, count, in, out, shape, lambda, ring, headPrev);
        phase<true>(drainBegin, steps, in, out, shape, lambda, ring, headPrev);

        for (int m = 0; m < V; ++m)
            Isa::store(buffer + m * W, ring[0][m]);
        for (int k = 0; k < order; ++k)
            taps[k] = buffer[laneSlot(k)];
    }

private:
    // The values of the step before the last: of up to 4 vectors all in registers, beyond that
    // all in memory, off the chain, with two steps made a pass so that only one step in two
    // stores them. Each one in memory costs a store; each one in registers takes a register
    // from the temporaries, and with too few of those the compiler spills the chain itself.
    // Chosen by measurement (GCC 12, 16-register x86).
    static constexpr int REGISTER_PREVIOUS = V <= 4 ? V : 0;

    struct Shape {
        int32_t count;
        int32_t lastOffset;  // the last section's output for sample i comes at step i + lastOffset
    };

    // Index in the stored vectors of section k: lane k / V of vector k % V.
    static int laneSlot(int k) { return (k % V) * W + k / V; }

    // Steps d .. end - 1: the last step's values in registers, the step before's in registers
    // or in memory (ring[1 + (d & 1)] holds those after step d - 2 when step d begins).
    template <bool Masked>
    static TOLVANE_NOINLINE void phase(int64_t d, int64_t end, const double* in, double* out,
                                       const Shape shape, double lambda, Vec (&ring)[3][V],
                                       Vec& headPrevStore)
    {
        if (d >= end)
            return;
        const Vec lam = Isa::set1(lambda);
        Vec headPrev = headPrevStore;
        // Where each lane has a sample: from its offset for count steps.
        Vec lo[V], hi[V];
        for (int m = 0; m < V; ++m) {
            alignas(64) double o[W];
            for (int l = 0; l < W; ++l)
                o[l] = static_cast<double>(l * V + m + l);
            lo[m] = Isa::load(o);
            hi[m] = Isa::add(lo[m], Isa::set1(static_cast<double>(shape.count)));
        }
        constexpr int R = REGISTER_PREVIOUS;
        Vec cur[V], regPrev[R > 0 ? R : 1];
        TOLVANE_UNROLL
        for (int m = 0; m < V; ++m)
            cur[m] = ring[0][m];
        TOLVANE_UNROLL
        for (int m = 0; m < R; ++m)
            regPrev[m] = ring[1 + (d & 1)][m];
        if constexpr (R == 0) {
            // Two steps a pass: only the first step's values go to memory. The two slots
            // are taken in turn, so that no compiler holds them in registers.
            Vec* older = ring[1 + (d & 1)];
            Vec* spare = ring[1 + ((d + 1) & 1)];
            for (; d + 2 <= end; d += 2) {
                stepPairHybrid<Masked>(d, in, out, shape, lam, cur, older, spare, headPrev,
                                       lo, hi);
                Vec* t = older;
                older = spare;
                spare = t;
            }
            if (older != ring[1 + (d & 1)]) {
                for (int m = 0; m < V; ++m)
                    ring[1 + (d & 1)][m] = older[m];
            }
        }
        // The slots in memory are taken in turn, so that no compiler holds them in registers.
        for (; d < end; ++d)
            stepHybrid<Masked, R>(d, in, out, shape, lam, cur, regPrev, ring[1 + (d & 1)],
                                  ring[1 + ((d + 1) & 1)], headPrev, lo, hi);
        TOLVANE_UNROLL
        for (int m = 0; m < V; ++m)
            ring[0][m] = cur[m];
        TOLVANE_UNROLL
        for (int m = 0; m < R; ++m)
            ring[1 + (d & 1)][m] = regPrev[m];
        headPrevStore = headPrev;
    }

    static TOLVANE_INLINE Vec headAt(int64_t d, const double* in, const Shape shape, Vec lastTwoBack)
    {
        return Isa::shiftIn(lastTwoBack, d < shape.count ? in[d] : 0.0);
    }

    // The last vector is passed by value, not indexed, so the lanes can stay in registers.
    static TOLVANE_INLINE void emit(int64_t d, double* out, const Shape shape, Vec lastVector)
    {
        if constexpr (Emit) {
            if (d >= shape.lastOffset && d - shape.lastOffset < shape.count) {
                alignas(64) double lane[W];
                Isa::store(lane, lastVector);
                out[d - shape.lastOffset] = lane[W - 1];
            }
        }
    }

    // One step with the values after d - 1 in registers (cur), and those after d - 2 of the
    // first R vectors in registers too (regPrev), of the others in memory (prev); the chain
    // does not wait for the latter. prevNext receives the values after d - 1 of vectors R on.
    template <bool Masked, int R>
    static TOLVANE_INLINE void stepHybrid(int64_t d, const double* in, double* out,
                                          const Shape shape, Vec lam, Vec (&cur)[V],
                                          Vec (&regPrev)[R > 0 ? R : 1],
                                          const Vec* TOLVANE_RESTRICT prev,
                                          Vec* TOLVANE_RESTRICT prevNext, Vec& headPrev,
                                          const Vec (&lo)[V], const Vec (&hi)[V])
    {
        const Vec head = headAt(d, in, shape, V - 1 < R ? regPrev[V - 1 < R ? V - 1 : 0] : prev[V - 1]);
        const Vec dv = Isa::set1(static_cast<double>(d));
        // First vector to last, each taking over what the one before it leaves: its input's
        // product and its previous input, read before the slot is reused.
        Vec prodUp = Isa::mul(lam, head);
        Vec upPrev = headPrev;
        TOLVANE_UNROLL
        for (int m = 0; m < V; ++m) {
            const Vec old = cur[m];
            const Vec prodOwn = Isa::mul(lam, old);
            // ((lambda * own previous output) + previous input) - lambda * input, as written.
            const Vec next = Isa::sub(Isa::add(prodOwn, upPrev), prodUp);
            if (m < R) {
                upPrev = regPrev[m < R ? m : 0];
                regPrev[m < R ? m : 0] = old;
            } else {
                upPrev = prev[m];
                prevNext[m] = old;
            }
            cur[m] = Masked ? Isa::select(Isa::inRange(dv, lo[m], hi[m]), next, old) : next;
            prodUp = prodOwn;
        }
        headPrev = head;
        emit(d, out, shape, cur[V - 1]);
    }

    // Steps d and d + 1 with the values after d - 1 in registers (cur, after d + 1 on return)
    // and those after d - 2 in memory (older); spare receives those after d. Step d + 1 of
    // vector m + 1 is made right after step d of vector m, from values still in registers, so
    // only every other step's values go through memory.
    template <bool Masked>
    static TOLVANE_INLINE void stepPairHybrid(int64_t d, const double* in, double* out,
                                              const Shape shape, Vec lam, Vec (&cur)[V],
                                              const Vec* TOLVANE_RESTRICT older,
                                              Vec* TOLVANE_RESTRICT spare, Vec& headPrev,
                                              const Vec (&lo)[V], const Vec (&hi)[V])
    {
        const Vec head0 = headAt(d, in, shape, older[V - 1]);
        const Vec head1 = headAt(d + 1, in, shape, cur[V - 1]);
        const Vec d0 = Isa::set1(static_cast<double>(d));
        const Vec d1 = Isa::set1(static_cast<double>(d + 1));
        Vec nowOwn = cur[V - 1];
        Vec prodNowOwn = Isa::mul(lam, nowOwn);
        Vec first = nowOwn;  // step d of vector m + 1
        Vec prodFirst = prodNowOwn;
        TOLVANE_UNROLL
        for (int m = V - 1; m >= 0; --m) {
            const Vec nowUp = m == 0 ? head0 : cur[m - 1];
            const Vec olderUp = m == 0 ? headPrev : older[m - 1];
            const Vec prodNowUp = Isa::mul(lam, nowUp);
            Vec a = Isa::sub(Isa::add(prodNowOwn, olderUp), prodNowUp);
            if (Masked)
                a = Isa::select(Isa::inRange(d0, lo[m], hi[m]), a, nowOwn);
            const Vec prodA = Isa::mul(lam, a);
            if (m + 1 < V) {
                Vec b = Isa::sub(Isa::add(prodFirst, nowOwn), prodA);
                if (Masked)
                    b = Isa::select(Isa::inRange(d1, lo[m + 1], hi[m + 1]), b, first);
                cur[m + 1 < V ? m + 1 : 0] = b;
                if (m + 1 == V - 1)
                    emit(d + 1, out, shape, b);
            }
            spare[m] = a;
            if (m == V - 1)
                emit(d, out, shape, a);
            first = a;
            prodFirst = prodA;
            nowOwn = nowUp;
            prodNowOwn = prodNowUp;
        }
        // Step d + 1 of vector 0: its input is head1, its previous input head0.
        Vec b = Isa::sub(Isa::add(prodFirst, head0), Isa::mul(lam, head1));
        if (Masked)
            b = Isa::select(Isa::inRange(d1, lo[0], hi[0]), b, first);
        cur[0] = b;
        if (V == 1)
            emit(d + 1, out, shape, b);
        headPrev = head1;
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
            state[0] = samples[count - 1];
            return;
        }
        alignas(64) double block[BLOCK];
        // 64-bit, so that first + BLOCK cannot overflow when count is near the int32_t limit.
        for (int64_t first = 0; first < count; first += BLOCK) {
            const int32_t n = static_cast<int32_t>(count - first < BLOCK ? count - first : BLOCK);
            const double* in = samples + first;
            double tap0 = state[0];
            for (int32_t g = 0; g < order; g += GROUP) {
                const int32_t size = order - g < GROUP ? order - g : GROUP;
                // This group's last tap is the next group's input: keep its value before the
                // block, which the next group needs as its previous input.
                const double nextTap0 = state[g + size];
                group(in, g + size < order ? block : nullptr, n, size, lambda, tap0,
                      state + g + 1);
                in = block;
                tap0 = nextTap0;
            }
            state[0] = samples[first + n - 1];
        }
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
        if (out != nullptr)
            Wavefront<Isa, V, true>::run(in, out, count, order, lambda, tap0, taps);
        else
            Wavefront<Isa, V, false>::run(in, out, count, order, lambda, tap0, taps);
    }
};

}  // namespace

#endif
