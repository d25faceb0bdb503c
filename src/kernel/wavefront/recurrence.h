// The wavefront itself: the recurrence of the all-pass sections over SIMD lanes, its phases
// (fill, steady state, drain), the crossing from frame to frame, and the steps.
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
//
// For W = 2, V = 3, with each section's offset in brackets:
//
//                lane 0           lane 1
//   vector 0     section 0 [0]    section 3 [4]    <- in[d]; section 2's output
//   vector 1     section 1 [1]    section 4 [5]
//   vector 2     section 2 [2]    section 5 [6]    -> to vector 0, one lane on
//
// Down a lane, each section takes the output the one above it made at the step before. At the
// foot of a lane the output goes through shiftIn to the head of the next lane, which takes it
// a step later still: at step d section 2 works on sample d - 2 and section 3 on sample d - 4.
#ifndef TOLVANE_WAVEFRONT_RECURRENCE_H
#define TOLVANE_WAVEFRONT_RECURRENCE_H

#include "wavefront/compiler.h"
#include "wavefront/lanes.h"
#include "wavefront/outputs.h"
#include "wavefront/sinks.h"

#include <cassert>
#include <cstddef>
#include <cstdint>

// Internal linkage, as everything of the wavefront's (see cascade.h).
namespace {

// Isa provides: type Vec, constant W, and set1, add, sub, mul, load, store (aligned), shiftIn
// (returns {x, v[0], ..., v[W-2]}), shiftInLane0 (returns {u[0], v[0], ..., v[W-2]}), inRange
// (lane mask: lo <= d < hi), select (mask ? a : b), transpose (W vectors in place: rows[j][l]
// <- rows[l][j]), storeTransposed (lane l of the W vectors to[l][0..W), unaligned, in
// whatever way stores fastest), storePair ({a[W-1], b[W-1]} to to[0..2)), streamPair (the
// same, to 16-byte aligned, past the cache where it can) and storeLast (v[W-1] to *to).
//
// The sums travel with the wavefront. The filter's partial sum for a sample enters vector 0's
// lane 0 with the sample and goes from section to section exactly as the sample's value does,
// each section adding its coefficient times its new output; it is complete where the last
// section has processed the sample. The correlation needs each sample beside the sections'
// outputs for it: X(e), whose lane l holds the sample x[e - l * (V + 1)], is what vector m's
// lanes work with at step e + m, and each section sums into an accumulator of its own. Where
// the outputs go, the sums' among them, is Out's sink's to say (sinks.h).
template <class Isa, int V, Output Out>
struct Wavefront : private Lanes<Isa, V> {
    using Vec = typename Isa::Vec;
    static constexpr int W = Isa::W;
    static constexpr int LANES = W * V;
    using Sink = SinkOf<Isa, V, Out>;
    using Frame = typename Lanes<Isa, V>::Frame;
    using Running = typename Lanes<Isa, V>::Running;
    using Lanes<Isa, V>::HISTORY;
    using Lanes<Isa, V>::STAGE;
    using Lanes<Isa, V>::accumulate;
    using Lanes<Isa, V>::laneSlot;
    using Lanes<Isa, V>::offset;
    static_assert(W >= 1 && V >= 1, "a wavefront needs a lane");
    static_assert(sizeof(Vec) == W * sizeof(double), "Isa::W is the doubles in one Isa::Vec");
    static_assert(Out != Output::lastSection, "a state-only wavefront feeds by Sums::feeds");
    static_assert(!has(Out, Output::everyTap) ||
                      !has(Out, Output::filterSum | Output::correlation | Output::lastSection),
                  "every tap goes alone");
    static_assert(!(has(Out, Output::filterSum) && has(Out, Output::correlation)),
                  "one sum a run");

    // Runs in[0..count) through `order` sections, 1 <= order <= W * V, count >= 1.
    // state[0..order) holds taps 1..order and is updated; tap0 is the last input before in[0].
    // sums.feeds: out[i] receives the last section's output for in[i] (out may be in); order
    // is W * V, so that the last section sits in the last lane of the last vector.
    // Output::everyTap: out[k * stride + i] receives section k's output for in[i], k < order;
    // stride >= count, and out overlaps neither in nor state.
    // Output::filterSum and Output::correlation: as `sums` says.
    static void run(const double* in, int32_t count, int32_t order, double lambda, double tap0,
                    double* state, double* out, std::size_t stride, const Sums& sums)
    {
        assert(count >= 1 && order >= 1 && order <= LANES);
        assert(!sums.feeds || Out == Output::stateOnly);
        assert(!(sums.feeds || has(Out, Output::lastSection)) || order == LANES);
        if constexpr (has(Out, Output::everyTap))
            assert(stride >= static_cast<std::size_t>(count));

        alignas(64) double buffer[LANES];
        for (int k = 0; k < LANES; ++k)
            buffer[k] = 0.0;
        for (int k = 0; k < order; ++k)
            buffer[laneSlot(k)] = state[k];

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

        // The sums' running values start at zero, but for the correlation's accumulators; the
        // lanes past the order, and a lane's values before it holds a sample, are never read.
        alignas(64) double coef[LANES];
        alignas(64) Running running;
        const Vec zero = Isa::set1(0.0);
        for (int m = 0; m < V; ++m)
            running.sum[m] = zero;
        running.partOlder = zero;
        TOLVANE_UNROLL
        for (int h = 0; h < HISTORY; ++h)
            running.history[h] = zero;
        running.energy = sums.energy != nullptr ? *sums.energy : 0.0;
        if constexpr (has(Out, Output::filterSum)) {
            for (int k = 0; k < LANES; ++k)
                coef[k] = 0.0;
            for (int k = 0; k < order; ++k)
                coef[laneSlot(k)] = sums.coef[k];
        }
        if constexpr (has(Out, Output::correlation)) {
            for (int k = 0; k < order; ++k)
                buffer[laneSlot(k)] = sums.acc[k];
            TOLVANE_UNROLL
            for (int m = 0; m < V; ++m)
                running.sum[m] = Isa::load(buffer + m * W);
        }

        double* columns[LANES];
        for (int k = 0; k < LANES; ++k)
            columns[k] = has(Out, Output::everyTap) && k < order
                             ? out + static_cast<std::size_t>(k) * stride
                             : nullptr;
        const Frame frame{count,      offset(order - 1), out,        columns,
                          sums.first, sums.sumIn,        sums.sumOut, (order - 1) % V,
                          (order - 1) / V, coef,         sums.x,      sums.stream,
                          sums.feeds};

        // Filling the lanes, the steady state where every lane has a sample, and draining:
        // each phase a function of its own, so that the steady loop's registers serve it alone.
        // A phase may stop a step short of its end or go one past it (see phase), so each
        // begins where the one before stopped; a masked step is right anywhere.
        const int64_t steps = static_cast<int64_t>(count) + frame.lastOffset;
        phase<true>(0, frame.lastOffset, in, frame, lambda, ring, headPrev, running);
        int64_t d = phaseStop<true>(0, frame.lastOffset);
        phase<false>(d, count, in, frame, lambda, ring, headPrev, running);
        d = phaseStop<false>(d, count);
        phase<true>(d, steps, in, frame, lambda, ring, headPrev, running);

        for (int m = 0; m < V; ++m)
            Isa::store(buffer + m * W, ring[0][m]);
        for (int k = 0; k < order; ++k)
            state[k] = buffer[laneSlot(k)];
        if constexpr (has(Out, Output::correlation)) {
            for (int m = 0; m < V; ++m)
                Isa::store(buffer + m * W, running.sum[m]);
            for (int k = 0; k < order; ++k)
                sums.acc[k] = buffer[laneSlot(k)];
            if (sums.energy != nullptr)
                *sums.energy = running.energy;
        }
    }

    // The shortest frame runFrames takes at `order`: a frame's crossing, from its first sample
    // entering section 0 to the last section's taking it, ends before the next frame's begins.
    static constexpr int32_t framesMinLength(int32_t order)
    {
        return ((order - 1) / V + 1) * (V + 1);
    }

    // Runs frames consecutive frames of len samples, in[f * len ..) being frame f, through
    // `order` sections, each frame from its own state, back to back through the lanes: frame
    // f + 1 fills them while frame f drains, so no step but the first frame's filling and the
    // last one's draining is masked. Column f of states (order + 1 doubles from f * (order + 1))
    // holds frame f's start and receives its end, as run's tap0 and state do. Output::filterSum:
    // sums.sumOut[f * len + i] receives frame f's sum, first and coef as Sums (no sumIn).
    // Output::correlation: column f of sums.acc, laid out as states, holds frame f's energy and
    // sums and is added to as run adds to *energy and acc (sums.x is in).
    // Pre: 1 <= order <= W * V, len >= framesMinLength(order), frames >= 1, len * frames fits
    // int32_t; states overlaps nothing, acc nothing, sumOut may be in.
    static void runFrames(const double* in, int32_t len, int32_t frames, int32_t order,
                          double lambda, double* states, const Sums& sums)
    {
        static_assert(Out == Output::filterSum || Out == Output::correlation,
                      "frames carry one sum");
        assert(order >= 1 && order <= LANES && frames >= 1 && len >= framesMinLength(order));
        const std::size_t lags = static_cast<std::size_t>(order) + 1;
        const int32_t count = len * frames;

        alignas(64) double buffer[LANES];
        for (int k = 0; k < LANES; ++k)
            buffer[k] = 0.0;
        for (int k = 0; k < order; ++k)
            buffer[laneSlot(k)] = states[k + 1];
        alignas(64) Vec ring[3][V];
        TOLVANE_UNROLL
        for (int m = 0; m < V; ++m) {
            ring[0][m] = Isa::load(buffer + m * W);
            ring[1][m] = ring[0][m];
            ring[2][m] = ring[0][m];
        }
        Vec headPrev = Isa::shiftIn(ring[0][V - 1], states[0]);

        alignas(64) double coef[LANES];
        alignas(64) Running running;
        const Vec zero = Isa::set1(0.0);
        for (int m = 0; m < V; ++m)
            running.sum[m] = zero;
        running.partOlder = zero;
        TOLVANE_UNROLL
        for (int h = 0; h < HISTORY; ++h)
            running.history[h] = zero;
        running.energy = 0.0;
        if constexpr (FILTER) {
            for (int k = 0; k < LANES; ++k)
                coef[k] = 0.0;
            for (int k = 0; k < order; ++k)
                coef[laneSlot(k)] = sums.coef[k];
        }
        if constexpr (CORRELATE) {
            for (int k = 0; k < order; ++k)
                buffer[laneSlot(k)] = sums.acc[k + 1];
            TOLVANE_UNROLL
            for (int m = 0; m < V; ++m)
                running.sum[m] = Isa::load(buffer + m * W);
            running.energy = sums.acc[0];
        }
        const Frame frame{count,      offset(order - 1), nullptr,     nullptr,
                          sums.first, nullptr,           sums.sumOut, (order - 1) % V,
                          (order - 1) / V, coef,         in,          false,
                          false};

        const int64_t lastOffset = frame.lastOffset;
        // The fill may go a step past lastOffset (see phase); the steady phases of these
        // Outs stop where they are told, so that each crossing begins at its frame's start.
        phase<true>(0, lastOffset, in, frame, lambda, ring, headPrev, running);
        int64_t d = phaseStop<true>(0, lastOffset);
        for (int32_t f = 1; f < frames; ++f) {
            const int64_t start = static_cast<int64_t>(f) * len;
            // Read before the steps up to start, which may write y over it.
            const double lastIn = in[start - 1];
            phase<false>(d, start, in, frame, lambda, ring, headPrev, running);
            assert(phaseStop<false>(d, start) == start);
            d = cross(start, order, in, lastIn, frame, lambda, ring, headPrev, running,
                      states + static_cast<std::size_t>(f) * lags,
                      CORRELATE ? sums.acc + static_cast<std::size_t>(f) * lags : nullptr);
        }
        const double lastIn = in[count - 1];
        phase<false>(d, count, in, frame, lambda, ring, headPrev, running);
        phase<true>(count, count + lastOffset, in, frame, lambda, ring, headPrev, running);

        double* last = states + static_cast<std::size_t>(frames - 1) * lags;
        for (int m = 0; m < V; ++m)
            Isa::store(buffer + m * W, ring[0][m]);
        for (int k = 0; k < order; ++k)
            last[k + 1] = buffer[laneSlot(k)];
        last[0] = lastIn;
        if constexpr (CORRELATE) {
            double* acc = sums.acc + static_cast<std::size_t>(frames - 1) * lags;
            for (int m = 0; m < V; ++m)
                Isa::store(buffer + m * W, running.sum[m]);
            for (int k = 0; k < order; ++k)
                acc[k + 1] = buffer[laneSlot(k)];
            acc[0] = running.energy;
        }
    }

private:
    // The values of the step before the last: of up to 4 vectors all in registers, beyond that
    // all in memory, off the chain, with two steps made a pass so that only one step in two
    // stores them. Each one in memory costs a store; each one in registers takes a register
    // from the temporaries, and with too few of those the compiler spills the chain itself.
    // Chosen by measurement, GCC 12 on 16-register x86 (docs/performance.md, "The wavefront's
    // choices").
    static constexpr int REGISTER_PREVIOUS = V <= 4 ? V : 0;

    static constexpr bool FILTER = has(Out, Output::filterSum);
    static constexpr bool CORRELATE = has(Out, Output::correlation);

    // The steady two-step passes of a sweep-sized wavefront (every lane's values in memory)
    // that writes at most the last section: step d + 1 of vector m + SKEW is made right after
    // step d of vector m (stepTwiceSkewed), not of vector m + 1, so that no step of a pass
    // waits on the one just made. The same operations on the same operands. At 16 vectors or
    // fewer it gains nothing, so the groups keep stepTwice; a skew of 16 spills
    // (docs/performance.md, "The wavefront's choices").
    static constexpr int SKEW = 8;
    static constexpr bool SKEWED =
        V >= 20 && Out == Output::stateOnly;

    // Whether the fill and the drain go two steps a pass, as the steady phase does, or one:
    // pairs save a store a vector a step, but the masks take the registers they would save
    // them in, and their code is three times the size. Single steps win for the correlation up
    // to 8 vectors and lose for every form's groups past that, feeding groups included, which
    // fill and drain once a block. A sweep fills and drains once a call, over the thousands of
    // samples it needs to pay, so there single steps cost little (docs/performance.md, "The
    // wavefront's choices").
    static constexpr bool PAIRED_FILL = V <= 16 && !(CORRELATE && V <= 8);

    // Whether a phase has single steps, or goes two steps a pass throughout: the phases of up to
    // REGISTER_PREVIOUS vectors step singly, and so do the fill and drain that PAIRED_FILL
    // leaves single. Of those that pair, a steady phase stops a step short of an odd end and
    // leaves it to the drain, and a fill or drain goes a step past it: a masked step is the
    // same anywhere, and past the run's last step it changes nothing. So their code holds no
    // single step, an eighth of the kernel's. The steady phases of the Outs runFrames takes
    // keep theirs, since each frame's crossing begins at an exact step, and so do those of a
    // sum's group that feeds the next one, without which the filter's steady pairs ran slower
    // past one group (docs/performance.md, "The wavefront's choices").
    template <bool Masked>
    static constexpr bool SINGLE_STEPS =
        !(REGISTER_PREVIOUS == 0 && (!Masked || PAIRED_FILL)) ||
        (!Masked && (Out == Output::filterSum || Out == Output::correlation ||
                     has(Out, Output::lastSection)));

    // The step after the last one phase<Masked>(d, end) makes: end, or for a phase without
    // single steps, one short of an odd count (steady) or one past it (masked).
    template <bool Masked>
    static constexpr int64_t phaseStop(int64_t d, int64_t end)
    {
        if (d >= end)
            return d;
        if constexpr (!SINGLE_STEPS<Masked>)
            return (end - d) % 2 == 0 ? end : Masked ? end + 1 : end - 1;
        return end;
    }

    // Steps d .. phaseStop(d, end) - 1: the last step's values in registers, the step before's
    // in registers or in memory (ring[1 + (d & 1)] holds those after step d - 2 when step d
    // begins). Its callers ask phaseStop where it stopped: returning that step from here slowed
    // the correlation (docs/performance.md, "The wavefront's choices").
    template <bool Masked>
    static TOLVANE_NOINLINE void phase(int64_t d, int64_t end, const double* in, const Frame frame,
                                       double lambda, Vec (&ring)[3][V], Vec& headPrevStore,
                                       Running& running)
    {
        assert(d >= 0);
        if constexpr (!SINGLE_STEPS<Masked>)
            end = phaseStop<Masked>(d, end);
        if (d >= end)
            return;
        const Vec lam = Isa::set1(lambda);
        Vec headPrev = headPrevStore;
        // Where each lane has a sample: from its offset for count steps.
        Vec lo[V], hi[V];
        for (int m = 0; m < V; ++m) {
            alignas(64) double o[W];
            for (int l = 0; l < W; ++l)
                o[l] = static_cast<double>(offset(l * V + m));
            lo[m] = Isa::load(o);
            hi[m] = Isa::add(lo[m], Isa::set1(static_cast<double>(frame.count)));
        }
        constexpr bool STAGED = has(Out, Output::everyTap);
        // Steps a stretch: a stage full where there is one, else the whole phase at once.
        constexpr int64_t STRETCH = STAGED || CORRELATE ? STAGE : INT64_MAX;
        alignas(64) Vec stage[STAGED ? STAGE : 1][V];
        // The sums' values in locals of their own, each array indexed only by unrolled
        // constants, so that the compiler can keep them in registers. Up to 4 vectors, with
        // the lanes' values of two steps in registers, the sums are there too (sum); beyond
        // that they go through memory, read once and written once a pass, in two slots taken
        // in turn (sumIn and sumOut), so that no compiler holds them in registers at the
        // chain's expense. The correlation's X for a stretch follows the HISTORY steps before.
        constexpr bool SUMS_IN_MEMORY = REGISTER_PREVIOUS == 0 && (FILTER || CORRELATE);
        Vec sum[V];
        alignas(64) Vec sumSlots[2][V];
        Vec* sumIn = sumSlots[0];
        Vec* sumOut = sumSlots[1];
        Vec partOlder = running.partOlder;
        double energy = running.energy;
        Vec coef[V];
        alignas(64) Vec xs[CORRELATE ? HISTORY + STAGE : 1];
        Vec* const xNow = xs + (CORRELATE ? HISTORY : 0);
        constexpr int R = REGISTER_PREVIOUS;
        Vec cur[V], regPrev[R > 0 ? R : 1];
        takeUp<R>(d, ring, running, frame, cur, regPrev, sum, sumIn, coef, xs);
        if constexpr (R == 0 && (!Masked || PAIRED_FILL)) {
            // Two steps a pass: only the first step's values go to memory. The two slots
            // are taken in turn, so that no compiler holds them in registers. Staged, the
            // first step's slot is its row of the stage, which the next pass reads back, so
            // that those values are stored once; the stage's last even row serves the next
            // stretch's first pass.
            Vec* older = ring[1 + (d & 1)];
            Vec* spare = ring[1 + ((d + 1) & 1)];
            // The correlation runs a step behind within the passes (stepTwice's Lagged); the
            // first pass of a phase has no step behind it, and after the last one its second
            // step's products are still to be added.
            bool lagging = false;
            while (d + 2 <= end) {
                const int64_t first = d;
                const int64_t pairs = (end - first) / 2;
                const int64_t stop = first + 2 * (pairs < STRETCH / 2 ? pairs : STRETCH / 2);
                for (; d < stop; d += 2) {
                    if constexpr (STAGED)
                        spare = stage[d - first];
                    // X(d - 1) .. X(d - HISTORY) are read from memory as they were written,
                    // not held over in registers the chain needs.
                    Vec* xd = xNow + (d - first);
                    TOLVANE_OPAQUE(xd);
                    if constexpr (SKEWED && !Masked)
                        stepTwiceSkewed(d, in, frame, lam, cur, older, spare, headPrev);
                    else if (CORRELATE && !lagging)
                        stepTwice<Masked, false>(d, in, frame, lam, cur, older, spare, headPrev,
                                                 lo, hi, partOlder, energy, sumIn, sumOut, coef,
                                                 xd);
                    else
                        stepTwice<Masked, true>(d, in, frame, lam, cur, older, spare, headPrev,
                                                lo, hi, partOlder, energy, sumIn, sumOut, coef,
                                                xd);
                    lagging = true;
                    Vec* t = older;
                    older = spare;
                    spare = t;
                    t = sumIn;
                    sumIn = sumOut;
                    sumOut = t;
                }
                Sink::template flush<Masked>(first, d, frame, stage);
                Sink::slide(xs, d - first);
            }
            // The last round's sums of the last section, which stepTwice leaves to the round
            // after: vector V - 1's after step d - 2 and after d - 1.
            if (Sink::template SUMS_BEHIND<Masked> && lagging && Sink::lastSumInLastLane(frame))
                Sink::putSumsBehind(d, frame, partOlder, sumIn);
            if constexpr (CORRELATE) {
                if (lagging) {
                    const Vec dv = Isa::set1(static_cast<double>(d - 1));
                    TOLVANE_UNROLL
                    for (int m = 0; m < V; ++m)
                        sumIn[m] = where<Isa, Masked>(dv, lo[m], hi[m],
                                                      accumulate(sumIn[m], xNow[-1 - m], cur[m]),
                                                      sumIn[m]);
                }
            }

            if (older != ring[1 + (d & 1)]) {
                for (int m = 0; m < V; ++m)
                    ring[1 + (d & 1)][m] = older[m];
            }
        }
        // The slots in memory are taken in turn, so that no compiler holds them in registers.
        if constexpr (SINGLE_STEPS<Masked>) {
            while (d < end) {
                const int64_t first = d;
                const int64_t stop = end - first < STRETCH ? end : first + STRETCH;
                for (; d < stop; ++d) {
                    stepOnce<Masked, R>(d, in, frame, lam, cur, regPrev, ring[1 + (d & 1)],
                                        ring[1 + ((d + 1) & 1)], headPrev, lo, hi,
                                        STAGED ? stage[d - first] : nullptr, partOlder, energy,
                                        SUMS_IN_MEMORY ? sumIn : sum,
                                        SUMS_IN_MEMORY ? sumOut : sum, coef, xNow + (d - first));
                    if constexpr (R == 0) {
                        Vec* t = sumIn;
                        sumIn = sumOut;
                        sumOut = t;
                    }
                }
                Sink::template flush<Masked>(first, d, frame, stage);
                Sink::slide(xs, d - first);
            }
        }
        handBack<R>(d, cur, regPrev, headPrev, xs, SUMS_IN_MEMORY ? sumIn : sum, partOlder,
                    energy, ring, headPrevStore, running);
    }

    // The crossing from frame f - 1 to frame f, from step start on, where section 0 takes frame
    // f's first sample: section k (lane g of vector t) takes it at step start + offset(k), and
    // just before that step its lane's values of frame f - 1 go out (its output as tap k + 1 of
    // the state, its sum) and frame f's come in (taps k + 1 and k of the state, as its own
    // previous output and its previous input, and its sum). One vector's lane a step, so the
    // vector is a constant of the unrolled loop and stays in registers. stateNext and accNext
    // are frame f's columns, the columns before them frame f - 1's; lastIn is frame f - 1's
    // last sample, read before anything could write over it. Returns the step after the last.
    static TOLVANE_NOINLINE int64_t cross(int64_t start, int32_t order, const double* in,
                                          double lastIn, const Frame frame, double lambda,
                                          Vec (&ring)[3][V], Vec& headPrevStore,
                                          Running& running, double* stateNext,
                                          double* accNext)
    {
        const std::size_t lags = static_cast<std::size_t>(order) + 1;
        double* const stateDone = stateNext - lags;
        const Vec lam = Isa::set1(lambda);
        Vec headPrev = headPrevStore;
        // Unmasked steps read no range.
        const Vec lo[V] = {}, hi[V] = {};
        alignas(64) double laneIndex[W];
        for (int l = 0; l < W; ++l)
            laneIndex[l] = static_cast<double>(l);
        const Vec lanes = Isa::load(laneIndex);
        // The sums as in phase.
        constexpr bool SUMS_IN_MEMORY = REGISTER_PREVIOUS == 0 && (FILTER || CORRELATE);
        Vec sum[V];
        alignas(64) Vec sumSlots[2][V];
        Vec* sumIn = sumSlots[0];
        Vec* sumOut = sumSlots[1];
        Vec partOlder = running.partOlder;
        double energy = running.energy;
        Vec coef[V];
        constexpr int STEPS = W * (V + 1);
        alignas(64) Vec xs[CORRELATE ? HISTORY + STEPS : 1];
        Vec* const xNow = xs + (CORRELATE ? HISTORY : 0);
        // The step before the last in registers up to 8 vectors, unlike the steady loop: in
        // these few single steps what the compiler spills costs less than a store a vector a
        // step (docs/performance.md, "The wavefront's choices").
        constexpr int R = V <= 8 ? V : REGISTER_PREVIOUS;
        Vec cur[V], regPrev[R > 0 ? R : 1];
        takeUp<R>(start, ring, running, frame, cur, regPrev, sum, sumIn, coef, xs);
        // Unrolled, each step's entering vector is a constant and the lanes stay in registers,
        // but the code grows as V squared. Past 8 vectors every step is bound by its stores
        // anyway, and a loop, with the lanes in memory, makes the crossing's code a sixth of the
        // size at no cost measured (docs/performance.md, "The wavefront's choices").
        constexpr bool CROSS_UNROLLED = V <= 8;

        stateDone[0] = lastIn;
        if constexpr (CORRELATE) {
            accNext[-static_cast<std::ptrdiff_t>(lags)] = energy;
            energy = accNext[0];
        }
        const int used = (order - 1) / V + 1;
        int64_t d = start;
        for (int g = 0; g < used; ++g) {
            const auto mask = Isa::inRange(lanes, Isa::set1(static_cast<double>(g)),
                                           Isa::set1(static_cast<double>(g + 1)));
            // The step at which section g * V + t of the lane takes frame f's first sample.
            auto crossStep = [&](int t) TOLVANE_LAMBDA_INLINE {
                const int k = g * V + t;
                const bool enters = t < V && k < order;
                alignas(64) double lane[W];
                Vec own = lanes;
                if (enters) {
                    const int m = guardIndex(t, V);
                    Isa::store(lane, cur[m]);
                    stateDone[k + 1] = lane[g];
                    own = Isa::select(mask, Isa::set1(stateNext[k + 1]), cur[m]);
                    const Vec up = Isa::set1(stateNext[k]);
                    if (m == 0) {
                        headPrev = Isa::select(mask, up, headPrev);
                    } else if (m - 1 < R) {
                        const int p = guardIndex(m - 1, R);
                        regPrev[p] = Isa::select(mask, up, regPrev[p]);
                    } else {
                        Vec* prev = ring[1 + (d & 1)];
                        prev[m - 1] = Isa::select(mask, up, prev[m - 1]);
                    }
                    if constexpr (CORRELATE) {
                        double* accDone = accNext - lags;
                        const Vec fresh = Isa::set1(accNext[k + 1]);
                        if constexpr (SUMS_IN_MEMORY) {
                            Isa::store(lane, sumIn[m]);
                            sumIn[m] = Isa::select(mask, fresh, sumIn[m]);
                        } else {
                            Isa::store(lane, sum[m]);
                            sum[m] = Isa::select(mask, fresh, sum[m]);
                        }
                        accDone[k + 1] = lane[g];
                    }
                }
                stepOnce<false, R>(d, in, frame, lam, cur, regPrev, ring[1 + (d & 1)],
                                   ring[1 + ((d + 1) & 1)], headPrev, lo, hi, nullptr, partOlder,
                                   energy, SUMS_IN_MEMORY ? sumIn : sum,
                                   SUMS_IN_MEMORY ? sumOut : sum, coef, xNow + (d - start),
                                   enters ? t : -1, own);
                if constexpr (SUMS_IN_MEMORY) {
                    Vec* s = sumIn;
                    sumIn = sumOut;
                    sumOut = s;
                }
                ++d;
            };
            if constexpr (CROSS_UNROLLED) {
                TOLVANE_UNROLL
                for (int t = 0; t <= V; ++t)
                    crossStep(t);
            } else {
                for (int t = 0; t <= V; ++t)
                    crossStep(t);
            }
        }
        Sink::slide(xs, d - start);

        handBack<R>(d, cur, regPrev, headPrev, xs, SUMS_IN_MEMORY ? sumIn : sum, partOlder,
                    energy, ring, headPrevStore, running);
        return d;
    }

    // The locals a phase or a crossing starting at step d works in, from what the one before
    // left (handBack's inverse): R of the step before's vectors go to registers.
    template <int R>
    static TOLVANE_INLINE void takeUp(int64_t d, const Vec (&ring)[3][V], const Running& running,
                                      const Frame& frame, Vec (&cur)[V], Vec* regPrev,
                                      Vec (&sum)[V], Vec* sumIn, Vec (&coef)[V], Vec* xs)
    {
        TOLVANE_UNROLL
        for (int m = 0; m < V; ++m) {
            sum[m] = running.sum[m];
            sumIn[m] = running.sum[m];
        }
        if constexpr (FILTER) {
            TOLVANE_UNROLL
            for (int m = 0; m < V; ++m)
                coef[m] = Isa::load(frame.coef + m * W);
        }
        if constexpr (CORRELATE) {
            TOLVANE_UNROLL
            for (int h = 0; h < HISTORY; ++h)
                xs[h] = running.history[h];
        }
        TOLVANE_UNROLL
        for (int m = 0; m < V; ++m)
            cur[m] = ring[0][m];
        TOLVANE_UNROLL
        for (int m = 0; m < R; ++m)
            regPrev[m] = ring[1 + (d & 1)][m];
    }

    // What a phase or a crossing leaves for the next one, back from its locals: the last
    // step's values, the R of the step before's held in registers, the head, the correlation's
    // last HISTORY X and the sums.
    template <int R>
    static TOLVANE_INLINE void handBack(int64_t d, const Vec (&cur)[V], const Vec* regPrev,
                                        Vec headPrev, const Vec* xs, const Vec* sums,
                                        Vec partOlder, double energy, Vec (&ring)[3][V],
                                        Vec& headPrevStore, Running& running)
    {
        TOLVANE_UNROLL
        for (int m = 0; m < V; ++m)
            ring[0][m] = cur[m];
        TOLVANE_UNROLL
        for (int m = 0; m < R; ++m)
            ring[1 + (d & 1)][m] = regPrev[m];
        headPrevStore = headPrev;
        if constexpr (CORRELATE) {
            TOLVANE_UNROLL
            for (int h = 0; h < HISTORY; ++h)
                running.history[h] = xs[h];
        }
        TOLVANE_UNROLL
        for (int m = 0; m < V; ++m)
            running.sum[m] = sums[m];
        running.partOlder = partOlder;
        running.energy = energy;
    }

    // One step with the values after d - 1 in registers (cur), and those after d - 2 of the
    // first R vectors in registers too (regPrev), of the others in memory (prev); the chain
    // does not wait for the latter. prevNext receives the values after d - 1 of vectors R on.
    // The sums: their values after d - 1 in sumIn, after d into sumOut (which may be sumIn);
    // partOlder and energy as in Running; for the correlation X(d) into xd[0]. Vector ownAt,
    // if any, takes ownFresh as its own previous output, while what it hands on to the
    // sections after it is still cur's (a frame's crossing: see cross).
    template <bool Masked, int R>
    static TOLVANE_INLINE void stepOnce(int64_t d, const double* in, const Frame& frame, Vec lam,
                                        Vec (&cur)[V], Vec (&regPrev)[R > 0 ? R : 1],
                                        const Vec* TOLVANE_RESTRICT prev,
                                        Vec* TOLVANE_RESTRICT prevNext, Vec& headPrev,
                                        const Vec (&lo)[V], const Vec (&hi)[V], Vec* staged,
                                        Vec& partOlder, double& energy, const Vec* sumIn,
                                        Vec* sumOut, const Vec (&coef)[V], Vec* xd,
                                        int ownAt = -1, Vec ownFresh = Isa::set1(0.0))
    {
        const double sample = sampleAt<Masked>(d, in, frame);
        const Vec head =
            Isa::shiftIn(V - 1 < R ? regPrev[guardIndex(V - 1, R)] : prev[V - 1], sample);
        const Vec dv = Isa::set1(static_cast<double>(d));
        // The sums entering each vector, handed on as its previous input is.
        Vec sumUp = Sink::template enter<Masked>(d, sample, head, frame, partOlder, energy, xd);
        Sink::older(partOlder, sumIn);
        // First vector to last, each taking over what the one before it leaves: its input's
        // product and its previous input, read before the slot is reused.
        Vec prodUp = Isa::mul(lam, head);
        Vec upPrev = headPrev;
        TOLVANE_UNROLL
        for (int m = 0; m < V; ++m) {
            const Vec old = cur[m];
            const Vec prodOwn = Isa::mul(lam, old);
            // ((lambda * own previous output) + previous input) - lambda * input, as written.
            const Vec next = Isa::sub(
                Isa::add(m == ownAt ? Isa::mul(lam, ownFresh) : prodOwn, upPrev), prodUp);
            if (m < R) {
                upPrev = regPrev[guardIndex(m, R)];
                regPrev[guardIndex(m, R)] = old;
            } else {
                upPrev = prev[m];
                prevNext[m] = old;
            }
            cur[m] = where<Isa, Masked>(dv, lo[m], hi[m], next, old);
            Sink::put(d, m, frame, cur[m], staged);
            sumUp = Sink::template sumOnce<Masked>(d, m, frame, dv, lo[m], hi[m], sumUp, coef[m],
                                                   next, sumIn, sumOut, xd);
            prodUp = prodOwn;
        }
        headPrev = head;
    }

    // Steps d and d + 1 with the values after d - 1 in registers (cur, after d + 1 on return)
    // and those after d - 2 in memory (older); spare receives those after d. Step d + 1 of
    // vector m + 1 is made right after step d of vector m, from values still in registers, so
    // only every other step's values go through memory. Staged, spare is the stage's row for
    // step d, and the row after it receives step d + 1's values. The sums as in stepOnce, with
    // their values after d - 1 in sumIn and after d + 1 into sumOut, which is not sumIn; X(d)
    // and X(d + 1) into xd[0] and xd[1]. The correlation runs a step behind: Lagged, vector m's
    // products of step d - 1 (its values then are still in registers) are added before those
    // of step d, and those of step d + 1 are left for the next pass, so that no vector's sums
    // wait in a register for the round after; not Lagged, sumIn holds step d - 1's too.
    template <bool Masked, bool Lagged>
    static TOLVANE_INLINE void stepTwice(int64_t d, const double* in, const Frame& frame, Vec lam,
                                         Vec (&cur)[V], const Vec* TOLVANE_RESTRICT older,
                                         Vec* TOLVANE_RESTRICT spare, Vec& headPrev,
                                         const Vec (&lo)[V], const Vec (&hi)[V],
                                         Vec& partOlder, double& energy,
                                         const Vec* TOLVANE_RESTRICT sumIn,
                                         Vec* TOLVANE_RESTRICT sumOut, const Vec (&coef)[V],
                                         Vec* xd)
    {
        static_assert(REGISTER_PREVIOUS == 0, "the step before the last is all in memory here");
        // Where the group feeds the next one and every lane holds a sample, both steps' outputs
        // of the last section are written once, after the round, as a pair; at an even index
        // where W is even: the steady phase begins where the last section takes sample 0, or
        // where the fill went a step past that (see SINGLE_STEPS) at sample 1, and a group that
        // feeds is W * V sections, whose lastOffset W * (V + 1) - 2 the fill ends at exactly.
        // Each step's own put writes them otherwise, where it holds a sample.
        constexpr bool PAIRS = !Masked && !has(Out, Output::everyTap);
        const double sample0 = sampleAt<Masked>(d, in, frame);
        const double sample1 = sampleAt<Masked>(d + 1, in, frame);
        const Vec head0 = Isa::shiftIn(older[V - 1], sample0);
        const Vec head1 = Isa::shiftIn(cur[V - 1], sample1);
        const Vec dPrev = Isa::set1(static_cast<double>(d - 1));
        const Vec d0 = Isa::set1(static_cast<double>(d));
        const Vec d1 = Isa::set1(static_cast<double>(d + 1));
        // The sums entering vector 0 at both steps.
        const Vec sumHead0 =
            Sink::template enter<Masked>(d, sample0, head0, frame, partOlder, energy, xd);
        const Vec sumHead1 = Sink::template enter<Masked>(d + 1, sample1, head1, frame,
                                                          sumIn[V - 1], energy, xd + 1);
        Vec lastSum = head0;
        Vec nowOwn = cur[V - 1];
        Vec prodNowOwn = Isa::mul(lam, nowOwn);
        Vec first = nowOwn;  // step d of vector m + 1
        Vec prodFirst = prodNowOwn;
        TOLVANE_UNROLL
        for (int m = V - 1; m >= 0; --m) {
            const Vec nowUp = m == 0 ? head0 : cur[guardIndex(m - 1, V)];
            const Vec olderUp = m == 0 ? headPrev : older[guardIndex(m - 1, V)];
            const Vec prodNowUp = Isa::mul(lam, nowUp);
            const Vec a = where<Isa, Masked>(
                d0, lo[m], hi[m], Isa::sub(Isa::add(prodNowOwn, olderUp), prodNowUp), nowOwn);
            const Vec prodA = Isa::mul(lam, a);
            // Step d of vector m: its sums.
            const Vec sumA = Sink::template twiceFirst<Masked, Lagged>(
                d, m, frame, dPrev, d0, lo, hi, sumHead0, coef, a, nowOwn, sumIn, sumOut, xd);
            if (Sink::PASSES_LAST_SUM && m == V - 1)
                lastSum = sumA;
            if (m + 1 < V) {
                const int up = guardIndex(m + 1, V);
                const Vec b = where<Isa, Masked>(
                    d1, lo[up], hi[up], Isa::sub(Isa::add(prodFirst, nowOwn), prodA), first);
                cur[up] = b;
                if constexpr (!PAIRS)
                    Sink::put(d + 1, up, frame, b, spare + V);
                // Step d + 1 of vector m + 1, from step d of vector m.
                Sink::template twiceNext<Masked>(d + 1, up, frame, sumA, coef, b, sumOut);
            }
            spare[m] = a;
            if constexpr (Masked && !has(Out, Output::everyTap))
                Sink::put(d, m, frame, a, nullptr);
            first = a;
            prodFirst = prodA;
            nowOwn = nowUp;
            prodNowOwn = prodNowUp;
        }
        // Step d + 1 of vector 0: its input is head1, its previous input head0.
        const Vec b = where<Isa, Masked>(
            d1, lo[0], hi[0], Isa::sub(Isa::add(prodFirst, head0), Isa::mul(lam, head1)), first);
        cur[0] = b;
        if constexpr (PAIRS) {
            if (Sink::feeds(frame))
                Sink::putRoundsLastPair(d, frame, spare, cur);
        } else {
            Sink::put(d + 1, 0, frame, b, spare + V);
        }
        Sink::template twiceEnd<Masked>(d, frame, sumHead0, sumHead1, coef, b, lastSum,
                                        partOlder, sumIn, sumOut, spare);
        headPrev = head1;
    }

    // Steps d and d + 1 of the steady phase as stepTwice makes them, where every lane holds a
    // sample and Out is stateOnly or lastSection, in another order: step d of vector m, then
    // step d + 1 of vector m + SKEW, from m = V - 1 down. Step d + 1 of vector t takes its own
    // and its input's values after d from the SKEW + 1 step-d values made last, and its input's
    // value after d - 1 from cur, which no step has overwritten yet (cur[t - 1] is overwritten
    // in the next round, by step d + 1 of vector t - 1). cur and spare as in stepTwice; both
    // steps' outputs of the last section go out after the round.
    static TOLVANE_INLINE void stepTwiceSkewed(int64_t d, const double* in, const Frame& frame,
                                               Vec lam, Vec (&cur)[V],
                                               const Vec* TOLVANE_RESTRICT older,
                                               Vec* TOLVANE_RESTRICT spare, Vec& headPrev)
    {
        static_assert(SKEWED && SKEW >= 1 && SKEW < V,
                      "a sweep-sized wavefront writing at most its last section");
        const Vec head0 = Isa::shiftIn(older[V - 1], in[d]);
        const Vec head1 = Isa::shiftIn(cur[V - 1], in[d + 1]);
        const Vec prodHead0 = Isa::mul(lam, head0);
        const Vec prodHead1 = Isa::mul(lam, head1);
        // Step d's values and their products, indexed by unrolled constants only, so that the
        // compiler holds the last SKEW + 1 in registers.
        Vec made[V], prodMade[V];
        Vec prodOwn = Isa::mul(lam, cur[V - 1]);
        TOLVANE_UNROLL
        for (int m = V - 1; m >= -SKEW; --m) {
            if (m >= 0) {
                const int k = guardIndex(m, V);
                const Vec up = m == 0 ? head0 : cur[guardIndex(m - 1, V)];
                const Vec prodUp = m == 0 ? prodHead0 : Isa::mul(lam, up);
                const Vec olderUp = m == 0 ? headPrev : older[guardIndex(m - 1, V)];
                made[k] = Isa::sub(Isa::add(prodOwn, olderUp), prodUp);
                prodMade[k] = Isa::mul(lam, made[k]);
                spare[k] = made[k];
                prodOwn = prodUp;
            }
            const int t = m + SKEW;
            if (t >= 0 && t < V) {
                const int k = guardIndex(t, V);
                const Vec upPrev = t == 0 ? head0 : cur[guardIndex(t - 1, V)];
                const Vec prodUp = t == 0 ? prodHead1 : prodMade[guardIndex(t - 1, V)];
                cur[k] = Isa::sub(Isa::add(prodMade[k], upPrev), prodUp);
            }
        }
        if (Sink::feeds(frame))
            Sink::putRoundsLastPair(d, frame, spare, cur);
        headPrev = head1;
    }
};

}  // namespace

#endif
