// What the wavefront's steps and its sinks share about V vectors of an Isa's lanes: where each
// section sits and when it works on a sample, where a run's samples are and its outputs go
// (Frame), what the sums carry from phase to phase (Running), and the lane-wise operations
// both make.
#ifndef TOLVANE_WAVEFRONT_LANES_H
#define TOLVANE_WAVEFRONT_LANES_H

#include "wavefront/compiler.h"

#include <cstdint>

// Internal linkage, as everything of the wavefront's (see cascade.h).
namespace {

template <class Isa, int V>
struct Lanes {
    using Vec = typename Isa::Vec;
    static constexpr int W = Isa::W;
    static constexpr int LANES = W * V;

    // The correlation's X(d - j) for j in 1..HISTORY make X(d), and X(d - m) is vector m's.
    static constexpr int HISTORY = V + 1;

    // Where one run's samples are in the steps, and where its outputs go. Section k's lane
    // holds a sample from step offset(k) on, for count steps.
    struct Frame {
        int32_t count;
        int32_t lastOffset;      // offset(order - 1)
        double* out;             // feeds: the last section's output for in[i]
        double* const* columns;  // Output::everyTap: section k's column; null past the order
        double first;            // Output::filterSum: as Sums, with the coefficients per slot
        const double* sumIn;
        double* sumOut;
        int sumVector;           // the vector and lane of the last section
        int sumLane;
        const double* coef;      // coef[laneSlot(k)] is section k's coefficient
        const double* x;         // Output::correlation: as Sums
        bool stream;             // feeds: as Sums
        bool feeds;              // as Sums
    };

    // What the sums carry from step to step, kept here between the phases. Only the running
    // sum's lanes that hold a sample are ever read.
    struct Running {
        Vec sum[V];            // each vector's partial sums (filterSum) or its sections' sums
                               // so far (correlation) after the last step
        Vec partOlder;         // filterSum: vector V - 1's partial sums after the step before
        Vec history[HISTORY];  // correlation: X(d - HISTORY) .. X(d - 1), d the next step
        double energy;         // correlation: the squares' sum so far
    };

    // Index in the stored vectors of section k: lane k / V of vector k % V.
    static constexpr int laneSlot(int k) { return (k % V) * W + k / V; }

    // The step at which section k works on sample 0.
    static constexpr int offset(int k) { return k + k / V; }

    // Output::everyTap: the steps' values are staged for this many steps, then written out
    // column by column. Written straight from the steps, the order + 1 columns of a step would
    // be as many scattered scalar stores, which also fight over a few cache sets when the
    // stride is a power of two. The correlation's X goes through a buffer of as many steps.
    static constexpr int STAGE = 64;
    static_assert(STAGE % 2 == 0 && STAGE % W == 0, "whole pairs of steps, whole transposes");
    static_assert(STAGE >= 4, "a stretch's last even row outlives the next one's first pass");

    // One section's product added to its sum, as the plain loop does.
    static TOLVANE_INLINE Vec accumulate(Vec sum, Vec factor, Vec tap)
    {
        return Isa::add(sum, Isa::mul(factor, tap));
    }
};

// In[d] where step d takes a sample, else 0 (the steady phase takes one at every step).
template <bool Masked, class Frame>
TOLVANE_INLINE double sampleAt(int64_t d, const double* in, const Frame& frame)
{
    return !Masked || d < frame.count ? in[d] : 0.0;
}

// Lane by lane, fresh where step d's lane holds a sample, else kept; in the steady phase
// every lane holds one, and lanes past the order are never read.
template <class Isa, bool Masked>
TOLVANE_INLINE typename Isa::Vec where(typename Isa::Vec dv, typename Isa::Vec lo,
                                       typename Isa::Vec hi, typename Isa::Vec fresh,
                                       typename Isa::Vec kept)
{
    if constexpr (Masked)
        return Isa::select(Isa::inRange(dv, lo, hi), fresh, kept);
    else
        return fresh;
}

}  // namespace

#endif
