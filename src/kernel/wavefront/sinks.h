// The wavefront's output sinks: where a run's outputs go besides its sections' state, one type
// an Output kind (SinkOf). The steps of recurrence.h hand each vector's values to their sink
// (put) and call its writers where an output is made: the every-tap columns through the stage,
// the last section's output for the group after, the filter's sums through the last section,
// the correlation's samples beside the sections' outputs. The steps' sums go through the sinks'
// hooks too, on the steps' own locals passed by value: hooks that take a local the steps did
// not pass already, or hold tests or loops the steps held, changed the compiler's registers or
// operands' order, so the set-up, the crossing and the hand-overs keep theirs in the steps
// (docs/performance.md, "The wavefront's sinks").
#ifndef TOLVANE_WAVEFRONT_SINKS_H
#define TOLVANE_WAVEFRONT_SINKS_H

#include "wavefront/compiler.h"
#include "wavefront/lanes.h"
#include "wavefront/outputs.h"

#include <cassert>
#include <cstdint>
#include <type_traits>

// Internal linkage, as everything of the wavefront's (see cascade.h).
namespace {

// What every sink has: the writers of a run that writes nothing but, where Self::feeds says
// so, the last section's output for every sample (Output::lastSection). Self is the sink, whose
// own writers hide these.
template <class Isa, int V, class Self>
struct SinkBase : Lanes<Isa, V> {
    using Vec = typename Isa::Vec;
    using Frame = typename Lanes<Isa, V>::Frame;
    static constexpr int W = Isa::W;

    // Whether the run writes the last section's output for every sample: Output::lastSection
    // in Out, or for a state-only wavefront, Sums::feeds.
    static TOLVANE_INLINE bool feeds(const Frame&) { return false; }

    // Vector m's values after step d, to wherever Out sends them: the last section's, where the
    // run feeds and it holds a sample, to out. The vector is passed by value, not indexed, so
    // the lanes can stay in registers.
    static TOLVANE_INLINE void put(int64_t d, int m, const Frame& frame, Vec v, Vec*)
    {
        if (Self::feeds(frame) && m == V - 1 && d >= frame.lastOffset &&
            d - frame.lastOffset < frame.count) {
            alignas(64) double lane[W];
            Isa::store(lane, v);
            frame.out[d - frame.lastOffset] = lane[W - 1];
        }
    }

    // Output::lastSection: lane W - 1 of a and b, the last section's outputs for samples i and
    // i + 1, to out[i] and out[i + 1]; i is even where W is (see stepTwice), and a one-lane
    // Isa's streamPair is plain stores, which need no alignment.
    static TOLVANE_INLINE void putLastPair(int64_t i, const Frame& frame, Vec a, Vec b)
    {
        double* to = frame.out + i;
        assert(!frame.stream || W == 1 || reinterpret_cast<std::uintptr_t>(to) % 16 == 0);
        if (frame.stream)
            Isa::streamPair(to, a, b);
        else
            Isa::storePair(to, a, b);
    }

    // Output::lastSection, after a steady two-step round of steps d and d + 1: the last
    // section's outputs of both, step d's read back from where the round stored it (spare), not
    // held in a register through the round at the chain's expense, and step d + 1's from cur.
    static TOLVANE_INLINE void putRoundsLastPair(int64_t d, const Frame& frame, const Vec* spare,
                                                 const Vec (&cur)[V])
    {
        const Vec* stored = spare;
        TOLVANE_OPAQUE(stored);
        putLastPair(d - frame.lastOffset, frame, stored[V - 1], cur[V - 1]);
    }

    // The sums entering vector 0 at step d, head with its sample in lane 0 and lastTwoBack
    // vector V - 1's sums after step d - 2; a run with no sums has none (see FilterSink and
    // CorrelationSink, which also take X(d) into xd[0] and the sample's square into energy).
    template <bool Masked>
    static TOLVANE_INLINE Vec enter(int64_t, double, Vec head, const Frame&, Vec, double&, Vec*)
    {
        return head;
    }

    // Vector V - 1's sums after the step before, in sums[V - 1], to partOlder for the next
    // step's head: the filter's alone. Even assigning partOlder its own value changed the
    // correlation's code, so the others' leave it untouched.
    static TOLVANE_INLINE void older(Vec&, const Vec*) {}

    // Vector m's sums at a single step d, up entering it and next its fresh value, from sumIn to
    // sumOut (which may be sumIn); returns the sums entering vector m + 1.
    template <bool Masked>
    static TOLVANE_INLINE Vec sumOnce(int64_t, int, const Frame&, Vec, Vec, Vec, Vec up, Vec,
                                      Vec, const Vec*, Vec*, const Vec*)
    {
        return up;
    }

    // stepTwice's sums of vector m at step d, from sumIn (the sums after d - 1; head those
    // entering vector 0) to sumOut, a its fresh value and own its value after d - 1; returns
    // what step d + 1 of vector m + 1 takes (twiceNext).
    template <bool Masked, bool Lagged>
    static TOLVANE_INLINE Vec twiceFirst(int64_t, int, const Frame&, Vec, Vec, const Vec (&)[V],
                                         const Vec (&)[V], Vec, const Vec (&)[V], Vec a, Vec,
                                         const Vec*, Vec*, const Vec*)
    {
        return a;
    }

    // stepTwice's sums of vector m at step d + 1, from up, what twiceFirst returned for vector
    // m - 1, with b its fresh value, to sumOut.
    template <bool Masked>
    static TOLVANE_INLINE void twiceNext(int64_t, int, const Frame&, Vec, const Vec (&)[V], Vec,
                                         Vec*)
    {
    }

    // After stepTwice's round: vector 0's sums at step d + 1 (head1 entering it, b its fresh
    // value), the last section's sums where the round left them, and partOlder for the next
    // round from lastSum, vector V - 1's after step d.
    template <bool Masked>
    static TOLVANE_INLINE void twiceEnd(int64_t, const Frame&, Vec, Vec, const Vec (&)[V], Vec,
                                        Vec, Vec&, const Vec*, Vec*, const Vec*)
    {
    }

    // Whether stepTwice's next round takes vector V - 1's sums of this round's first step, for
    // the sums entering vector 0 (twiceEnd's lastSum): the filter's. A constant, as SUMS_BEHIND.
    static constexpr bool PASSES_LAST_SUM = false;

    // Whether a masked or steady phase's last two-step round may leave the last section's
    // sums of its steps to be written after it (putSumsBehind): the filter's, where
    // lastSumInLastLane. A constant, so that the test folds away in the front end where it is
    // false: a test that folds later still changed the code of the Outs without the sums.
    template <bool Masked>
    static constexpr bool SUMS_BEHIND = false;
    static TOLVANE_INLINE bool lastSumInLastLane(const Frame&) { return false; }
    static TOLVANE_INLINE void putSumsBehind(int64_t, const Frame&, Vec, const Vec*) {}

    // Output::everyTap: steps first .. last - 1, staged, to their sections' columns (see
    // TapsSink); no other Out stages them.
    template <bool Masked>
    static void flush(int64_t, int64_t, const Frame&, const Vec (&)[1][V])
    {
    }

    // Output::correlation: after a stretch of n steps, its last HISTORY X to the buffer's head
    // (see CorrelationSink); no other Out keeps them.
    static void slide(Vec*, int64_t) {}
};

// Output::stateOnly: nothing but the state, or with Sums::feeds the last section's output.
template <class Isa, int V>
struct StateSink : SinkBase<Isa, V, StateSink<Isa, V>> {
    using Frame = typename Lanes<Isa, V>::Frame;

    static TOLVANE_INLINE bool feeds(const Frame& frame) { return frame.feeds; }
};

// Output::everyTap: every section's output for every sample, a column each, through the stage.
template <class Isa, int V>
struct TapsSink : SinkBase<Isa, V, TapsSink<Isa, V>> {
    using Base = SinkBase<Isa, V, TapsSink<Isa, V>>;
    using Vec = typename Isa::Vec;
    using Frame = typename Base::Frame;
    static constexpr int W = Isa::W;
    static constexpr int STAGE = Base::STAGE;
    using Base::offset;

    // Into the stage, whose row for step d is staged.
    static TOLVANE_INLINE void put(int64_t, int m, const Frame&, Vec v, Vec* staged)
    {
        staged[m] = v;
    }

    // Steps first .. last - 1, staged, to their sections' columns. W steps of one vector,
    // transposed, are W rows of each of its W sections. Where every section's rows hold samples
    // (always in the steady phase), they go out whole, and the lanes past the order into junk;
    // elsewhere row by row, only those that hold a sample.
    template <bool Masked>
    static void flush(int64_t first, int64_t last, const Frame& frame,
                      const Vec (&stage)[STAGE][V])
    {
        const int n = static_cast<int>(last - first);
        alignas(64) double junk[STAGE];
        for (int m = 0; m < V; ++m) {
            // Lane l's rows for this stretch begin at column[l] + row[l], held in
            // registers through the loop: the stores, of a type that may alias anything,
            // would make the compiler reload them from the frame.
            int sections = 0;
            double* column[W];
            int64_t row[W];
            TOLVANE_UNROLL
            for (int l = 0; l < W; ++l) {
                const bool real = frame.columns[l * V + m] != nullptr;
                sections += real ? 1 : 0;
                column[l] = real ? frame.columns[l * V + m] : junk;
                row[l] = real ? first - offset(l * V + m) : 0;
            }
            assert(sections >= 1);
            // For the W steps from s: the last section's first row is lowest + s, and
            // lane 0's last row is beyond + s - 1.
            const int64_t lowest = first - offset((sections - 1) * V + m);
            const int64_t beyond = first - offset(m) + W;
            int s = 0;
            for (; s + W <= n; s += W) {
                Vec rows[W];
                TOLVANE_UNROLL
                for (int j = 0; j < W; ++j)
                    rows[j] = stage[s + j][m];
                if (!Masked || (lowest + s >= 0 && beyond + s <= frame.count)) {
                    double* to[W];
                    TOLVANE_UNROLL
                    for (int l = 0; l < W; ++l)
                        to[l] = column[l] + (row[l] + s);
                    Isa::storeTransposed(to, rows);
                } else {
                    Isa::transpose(rows);
                    TOLVANE_UNROLL
                    for (int l = 0; l < W; ++l)
                        if (l < sections)
                            storeClipped(column[l], row[l] + s, rows[l], frame.count);
                }
            }
            for (; s < n; ++s)
                storeLanes(first + s, m, frame, stage[s][m]);
        }
    }

    // Lane j of v to column[row + j], where that row holds a sample.
    static void storeClipped(double* column, int64_t row, Vec v, int32_t count)
    {
        alignas(64) double lane[W];
        Isa::store(lane, v);
        TOLVANE_UNROLL
        for (int j = 0; j < W; ++j)
            if (row + j >= 0 && row + j < count)
                column[row + j] = lane[j];
    }

    // Vector m's values after step d, each lane to its section's column where it holds a sample.
    static void storeLanes(int64_t d, int m, const Frame& frame, Vec v)
    {
        alignas(64) double lane[W];
        Isa::store(lane, v);
        TOLVANE_UNROLL
        for (int l = 0; l < W; ++l) {
            if (frame.columns[l * V + m] == nullptr)
                break;
            const int64_t row = d - offset(l * V + m);
            if (row >= 0 && row < frame.count)
                frame.columns[l * V + m][row] = lane[l];
        }
    }
};

// Output::filterSum, with the last section's output too where Feeds (Output::lastSection).
template <class Isa, int V, bool Feeds>
struct FilterSink : SinkBase<Isa, V, FilterSink<Isa, V, Feeds>> {
    using Base = SinkBase<Isa, V, FilterSink<Isa, V, Feeds>>;
    using Vec = typename Isa::Vec;
    using Frame = typename Base::Frame;
    static constexpr int W = Isa::W;

    // In the steady two-step loop: from 6 vectors on, the last section's sums are written once
    // a pass, after the round of the vectors (see stepTwice); up to 5, in the round, where
    // testing each vector costs no more than making step d's sum again.
    // Where the last section is the last lane of the last vector (lastSumInLastLane), the pass
    // writes those of the pass before from the vectors sumHead shifts, with no extraction of its
    // own on AVX2 (see storeLast) and no sum made again; in place of the round's test at 5
    // vectors that was slower, so not there (docs/performance.md, "The wavefront's choices").
    static constexpr bool SUMS_AFTER_ROUND = V >= 6;
    // Whether each vector's round of stepTwice writes the last section's sums; where not, they
    // go out after the round, or a round late and after the loop.
    template <bool Masked>
    static constexpr bool SUMS_IN_ROUND = Masked || !SUMS_AFTER_ROUND;

    // With no partial sums coming in: the sum entering section 0, the first coefficient times
    // the sample, is made in lane 0 of a vector product with the head, whose lane 0 is the
    // sample (so the same bits), which spares broadcasting a scalar product: one shuffle a step
    // fewer. Past 12 vectors the constant's register is one the steps need
    // (docs/performance.md, "The wavefront's choices").
    static constexpr bool FIRST_PRODUCT_IN_LANES = V <= 12;

    static TOLVANE_INLINE bool feeds(const Frame&) { return Feeds; }

    // The sums entering vector 0 at step d, from vector V - 1's sums after step d - 2 and the
    // sum entering section 0 with the sample; head is vector 0's input at step d, the sample in
    // lane 0.
    template <bool Masked>
    static TOLVANE_INLINE Vec sumHead(int64_t d, double sample, Vec head, const Frame& frame,
                                      Vec lastTwoBack)
    {
        if (frame.sumIn != nullptr)
            return Isa::shiftIn(lastTwoBack, sampleAt<Masked>(d, frame.sumIn, frame));
        if constexpr (FIRST_PRODUCT_IN_LANES)
            return Isa::shiftInLane0(lastTwoBack, Isa::mul(Isa::set1(frame.first), head));
        else
            return Isa::shiftIn(lastTwoBack, frame.first * sample);
    }

    template <bool Masked>
    static TOLVANE_INLINE Vec enter(int64_t d, double sample, Vec head, const Frame& frame,
                                    Vec lastTwoBack, double&, Vec*)
    {
        return sumHead<Masked>(d, sample, head, frame, lastTwoBack);
    }

    static TOLVANE_INLINE void older(Vec& partOlder, const Vec* sums) { partOlder = sums[V - 1]; }

    // The sums entering vector m + 1 are read before vector m's go out, as sumOut may be sumIn.
    template <bool Masked>
    static TOLVANE_INLINE Vec sumOnce(int64_t d, int m, const Frame& frame, Vec, Vec, Vec,
                                      Vec up, Vec coef, Vec next, const Vec* sumIn, Vec* sumOut,
                                      const Vec*)
    {
        const Vec sum = Base::accumulate(up, coef, next);
        const Vec upNext = sumIn[m];
        sumOut[m] = sum;
        putSum<Masked>(d, m, frame, sum);
        return upNext;
    }

    template <bool Masked, bool>
    static TOLVANE_INLINE Vec twiceFirst(int64_t d, int m, const Frame& frame, Vec, Vec,
                                         const Vec (&)[V], const Vec (&)[V], Vec head,
                                         const Vec (&coef)[V], Vec a, Vec, const Vec* sumIn, Vec*,
                                         const Vec*)
    {
        const Vec sum =
            Base::accumulate(m == 0 ? head : sumIn[guardIndex(m - 1, V)], coef[m], a);
        if constexpr (SUMS_IN_ROUND<Masked>)
            putSum<Masked>(d, m, frame, sum);
        return sum;
    }

    template <bool Masked>
    static TOLVANE_INLINE void twiceNext(int64_t d, int m, const Frame& frame, Vec up,
                                         const Vec (&coef)[V], Vec b, Vec* sumOut)
    {
        sumOut[m] = Base::accumulate(up, coef[m], b);
        if constexpr (SUMS_IN_ROUND<Masked>)
            putSum<Masked>(d, m, frame, sumOut[m]);
    }

    template <bool Masked>
    static TOLVANE_INLINE void twiceEnd(int64_t d, const Frame& frame, Vec head0, Vec head1,
                                        const Vec (&coef)[V], Vec b, Vec lastSum, Vec& partOlder,
                                        const Vec* sumIn, Vec* sumOut, const Vec* spare)
    {
        sumOut[0] = Base::accumulate(head1, coef[0], b);
        if constexpr (SUMS_IN_ROUND<Masked>) {
            putSum<Masked>(d + 1, 0, frame, sumOut[0]);
        } else if (lastSumInLastLane(frame)) {
            // The last section's sums of steps d - 2 and d - 1, the vectors this round has
            // just shifted for vector 0's heads: on AVX2 the shift's rotation serves the
            // store too. Written a round late: at a phase's first round they are a phase
            // before this one's, which has written them already, or not samples at all
            // (the steady phase of run begins at i = 0 or 1, whose sample 0 the fill has
            // written, after a crossing at i = 2); its last round's go out after the loop.
            if (d - frame.lastOffset >= 2)
                putLastSumsBehind(d, frame, partOlder, sumIn[V - 1]);
        } else {
            // Every lane holds a sample, and the last section's sums of both steps are
            // taken here, once, rather than by a test in every vector's round: step d's
            // made again from the same operands (so the same bits), step d + 1's as stored.
            const int last = frame.sumVector;
            const Vec up = last == 0 ? head0 : sumIn[last - 1];
            putLastSum(d - frame.lastOffset, frame,
                       Base::accumulate(up, Isa::load(frame.coef + last * W), spare[last]));
            putLastSum(d + 1 - frame.lastOffset, frame, sumOut[last]);
        }
        partOlder = lastSum;
    }

    // Vector m's partial sums after step d; the last section's, where it holds a sample, to
    // sumOut.
    template <bool Masked>
    static TOLVANE_INLINE void putSum(int64_t d, int m, const Frame& frame, Vec v)
    {
        if (m != frame.sumVector)
            return;
        const int64_t i = d - frame.lastOffset;
        if (!Masked || (i >= 0 && i < frame.count))
            putLastSum(i, frame, v);
    }

    // The last section's lane of v, the sum through it for sample i, to sumOut[i].
    static TOLVANE_INLINE void putLastSum(int64_t i, const Frame& frame, Vec v)
    {
        alignas(64) double lane[W];
        Isa::store(lane, v);
        frame.sumOut[i] = lane[frame.sumLane];
    }

    static constexpr bool PASSES_LAST_SUM = true;
    template <bool Masked>
    static constexpr bool SUMS_BEHIND = !SUMS_IN_ROUND<Masked>;

    // Those of the last round, vector V - 1's after steps d - 2 (older) and d - 1 (in sums).
    static TOLVANE_INLINE void putSumsBehind(int64_t d, const Frame& frame, Vec older,
                                             const Vec* sums)
    {
        putLastSumsBehind(d, frame, older, sums[V - 1]);
    }

    // Whether the last section is the last lane of the last vector, whose sums every step reads
    // anyway, for the sums entering vector 0 (sumHead).
    static TOLVANE_INLINE bool lastSumInLastLane(const Frame& frame)
    {
        return frame.sumVector == V - 1 && frame.sumLane == W - 1;
    }

    // lastSumInLastLane: vector V - 1's sums after steps d - 2 (older) and d - 1 (old), the
    // last section's for samples i - 2 and i - 1, to sumOut.
    static TOLVANE_INLINE void putLastSumsBehind(int64_t d, const Frame& frame, Vec older,
                                                 Vec old)
    {
        const int64_t i = d - frame.lastOffset;
        Isa::storeLast(frame.sumOut + (i - 2), older);
        Isa::storeLast(frame.sumOut + (i - 1), old);
    }
};

// Output::correlation, with the last section's output too where Feeds (Output::lastSection).
template <class Isa, int V, bool Feeds>
struct CorrelationSink : SinkBase<Isa, V, CorrelationSink<Isa, V, Feeds>> {
    using Base = SinkBase<Isa, V, CorrelationSink<Isa, V, Feeds>>;
    using Vec = typename Isa::Vec;
    using Frame = typename Base::Frame;
    static constexpr int HISTORY = Base::HISTORY;

    static TOLVANE_INLINE bool feeds(const Frame&) { return Feeds; }

    // After a stretch of n steps, its last HISTORY X to the buffer's head.
    static void slide(Vec* xs, int64_t n)
    {
        TOLVANE_UNROLL
        for (int h = 0; h < HISTORY; ++h)
            xs[h] = xs[n + h];
    }

    // X(d) into xd[0] from X(d - HISTORY), and the sample's square added.
    template <bool Masked>
    static TOLVANE_INLINE Vec enter(int64_t d, double, Vec head, const Frame& frame, Vec,
                                    double& energy, Vec* xd)
    {
        const double x = sampleAt<Masked>(d, frame.x, frame);
        xd[0] = Isa::shiftIn(xd[-HISTORY], x);
        if (!Masked || d < frame.count)
            energy = energy + x * x;
        return head;
    }

    // Each section's product with its lane's sample, X(d - m), added where it holds one.
    template <bool Masked>
    static TOLVANE_INLINE Vec sumOnce(int64_t, int m, const Frame&, Vec dv, Vec lo, Vec hi,
                                      Vec up, Vec, Vec next, const Vec* sumIn, Vec* sumOut,
                                      const Vec* xd)
    {
        const Vec sum = sumIn[m];
        sumOut[m] = where<Isa, Masked>(dv, lo, hi, Base::accumulate(sum, xd[-m], next), sum);
        return up;
    }

    // Lagged, the products of step d - 1 (own, the vector's value then) are added first.
    template <bool Masked, bool Lagged>
    static TOLVANE_INLINE Vec twiceFirst(int64_t, int m, const Frame&, Vec dPrev, Vec d0,
                                         const Vec (&lo)[V], const Vec (&hi)[V], Vec,
                                         const Vec (&)[V], Vec a, Vec own, const Vec* sumIn,
                                         Vec* sumOut, const Vec* xd)
    {
        Vec sum = sumIn[m];
        if constexpr (Lagged)
            sum = where<Isa, Masked>(dPrev, lo[m], hi[m],
                                     Base::accumulate(sum, xd[-1 - m], own), sum);
        sumOut[m] = where<Isa, Masked>(d0, lo[m], hi[m], Base::accumulate(sum, xd[-m], a), sum);
        return a;
    }
};

// The sink of a run whose Out is `Out`.
template <class Isa, int V, Output Out>
using SinkOf = std::conditional_t<
    has(Out, Output::everyTap), TapsSink<Isa, V>,
    std::conditional_t<
        has(Out, Output::filterSum), FilterSink<Isa, V, has(Out, Output::lastSection)>,
        std::conditional_t<has(Out, Output::correlation),
                           CorrelationSink<Isa, V, has(Out, Output::lastSection)>,
                           StateSink<Isa, V>>>>;

}  // namespace

#endif
