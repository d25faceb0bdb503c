// Warped linear prediction by the autocorrelation method, frame by frame: the warped
// autocorrelation of each frame from rest, and the predictor Levinson-Durbin makes of it.
// Plain functions over raw double buffers, no host; the same bits on every code path the CPU
// picks and on any number of threads, as allpassCorrelateFrames and levinsonFrames give them.
#ifndef TOLVANE_LPC_H
#define TOLVANE_LPC_H

#include <cstddef>
#include <cstdint>

#include "tolvane/threads.h"

// Frames acorrFrames and lpcFrames take at once, fewer where the order is high, so that each
// of their two blocks of scratch holds at most 65536 doubles, or one frame's: from 1 to
// min(frames, 256), 0 for no frames. Pre: order >= -1.
std::size_t lpcBatch(int32_t order, std::size_t frames);

// Doubles of scratch acorrFrames and lpcFrames take for `frames` frames at `order`: two
// blocks of order + 1 doubles for each frame of a batch.
std::size_t lpcWorkSize(int32_t order, std::size_t frames);

// The warped autocorrelation of `frames` frames of len samples back to back (frame f is
// samples[f * len ..)), each from rest: r[f * (order + 1) + k] = x(1) * tap_k(1) + ... +
// x(len) * tap_k(len), summed from the first product as allpassCorrelate sums (its sums start
// at -0.0); a frame of no samples gives +0.0. Pre: order >= -1; r holds (order + 1) * frames
// doubles, work lpcWorkSize(order, frames); neither overlaps samples or the other.
void acorrFrames(const double* samples, int32_t order, double lambda, std::size_t len,
                 std::size_t frames, double* r, double* work, const KernelOptions& options = {});

// The predictor of each frame: acorrFrames's sums, each divided by len and rounded once, run
// through levinsonFrames, the coefficients a_0 = 1 .. a_order of frame f to a[f * (order + 1)
// ..] and its error to g[f]; a frame of no samples is silent: a = [1, 0, ..., 0], g = 0.
// Pre: order >= 0; a holds (order + 1) * frames doubles, g frames, work lpcWorkSize(order,
// frames); none overlaps samples or another. options as allpassCorrelateFrames takes them.
void lpcFrames(const double* samples, int32_t order, double lambda, std::size_t len,
               std::size_t frames, double* a, double* g, double* work,
               const KernelOptions& options = {});

#endif
