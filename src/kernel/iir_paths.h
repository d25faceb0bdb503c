// The pole-zero filter's code paths: what each path's row of the table (allpass_paths.h)
// holds for it, its yardsticks, and the scratch its lanes share. Every path gives the bits of
// iirFilterFrames's contract.
#ifndef TOLVANE_IIR_PATHS_H
#define TOLVANE_IIR_PATHS_H

#include "tolvane/iir.h"

#include <cstddef>

// iirFilterFrames's contract, for len >= 1 and channels >= 1.
using IirFramesFn = void (*)(const IirFilter& f, const double* samples, std::size_t len,
                             std::size_t channels, double* states, double* y, double* work);

// iirFilterFrames as its contract writes it, channel after channel: the yardstick of the
// vector paths' pole-zero filter.
void iirPlainFrames(const IirFilter& f, const double* samples, std::size_t len,
                    std::size_t channels, double* states, double* y, double* work);

// iirFilterFrames one channel at a time in the vector paths' order of work (iir_lanes.h) on
// plain doubles: what the dispatcher runs a lone channel on, and the portable path's filter.
void iirScalarFrames(const IirFilter& f, const double* samples, std::size_t len,
                     std::size_t channels, double* states, double* y, double* work);

// The function iirFilterFrames runs `channels` channels on: the scalar lanes for one, else the
// path with the fewest groups of lanes and of those the narrowest, the plain loop where no
// path has lanes. Pre: channels >= 1.
IirFramesFn iirPlan(std::size_t channels);

// Where a call's scratch lies in iirWorkSize's block: coef[k] = a_k / gain for k = 1..na,
// then, 64-byte aligned, next and taps, order + 1 vectors of `lanes` doubles each, and io, one
// vector. Writes coef. Pre: work holds iirWorkSize(iirOrder(f)) doubles, 1 <= lanes <= 8.
struct IirScratch {
    const double* coef;
    double* next;
    double* taps;
    double* io;
};
IirScratch iirScratch(const IirFilter& f, double* work, int lanes);

#endif
