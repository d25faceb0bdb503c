// The all-pass cascade and what is made of its taps: plain functions over raw double buffers,
// no host. Each computes in the order its comment gives, every product and sum rounded once,
// so its results are the same bits on every code path the CPU picks and on any number of
// threads. Calls on separate buffers may run at once, on any threads. Counts are the buffers'
// own: a call longer than a wavefront takes at once goes through it in pieces, carrying the
// state, which is the whole cascade.
#ifndef TOLVANE_ALLPASS_H
#define TOLVANE_ALLPASS_H

#include <cstddef>
#include <cstdint>

#include "tolvane/threads.h"

// Runs samples[0..count) through `order` sections y(n) = lambda*y(n-1) + u(n-1) - lambda*u(n),
// updating state[0..order] in place (state[k] = last value at tap k, tap 0 the input).
// Pre: state holds order+1 doubles, samples holds count doubles, the two do not overlap.
// count <= 0 leaves state as it is; order < 0 writes nothing.
void allpassCascade(const double* samples, int32_t order, double lambda, int32_t count,
                    double* state);

// allpassCascade for any count a buffer can hold, on the threads options allow: the same
// bits. Pre: as allpassCascade.
void allpassCascade(const double* samples, int32_t order, double lambda, int64_t count,
                    double* state, const KernelOptions& options = {});

// allpassCascade that also records every tap after every sample: taps[k * stride + i] receives
// the value at tap k after samples[i], for k in 0..order and i in 0..count).
// Pre: as allpassCascade; taps holds order + 1 columns of stride >= count doubles and overlaps
// neither samples nor state. count <= 0 or order < 0 writes no tap.
void allpassCascadeTaps(const double* samples, int32_t order, double lambda, int64_t count,
                        double* state, double* taps, std::size_t stride,
                        const KernelOptions& options = {});

// The warped FIR filter: y[i] = b[0]*tap0(i) + b[1]*tap1(i) + ... + b[order]*tap_order(i),
// summed with k ascending from the first product, each product and sum rounded once, where
// tap_k(i) is the value at tap k after samples[i]; state as allpassCascade.
// Pre: as allpassCascade; b holds order + 1 doubles, y count; y may be samples, nothing else
// overlaps. count <= 0 or order < 0 writes nothing.
void allpassFilter(const double* samples, int32_t order, double lambda, int64_t count,
                   double* state, const double* b, double* y, const KernelOptions& options = {});

// The correlation of the samples with every tap: r[k] <- r[k] + samples[i] * tap_k(i) for
// i ascending, each product and sum rounded once; state as allpassCascade. From a zero state
// with r at -0.0 (the one x with -0.0 + p == p for every p) it is the warped autocorrelation,
// each sum starting from its first product. Pre: as allpassCascade; r holds order + 1 doubles
// and overlaps nothing. count <= 0 or order < 0 writes nothing.
void allpassCorrelate(const double* samples, int32_t order, double lambda, int64_t count,
                      double* state, double* r, const KernelOptions& options = {});

// allpassFilter over `frames` channels of len samples each, back to back: channel f is
// samples[f * len ..), its output y[f * len ..), and its state, in and out, column f of states
// (the order + 1 doubles from f * (order + 1)). The same bits as allpassFilter on each channel.
// Pre: as allpassFilter for each channel; states holds (order + 1) * frames doubles and
// overlaps nothing; y may be samples. order < 0 writes nothing.
void allpassFilterFrames(const double* samples, int32_t order, double lambda, std::size_t len,
                         std::size_t frames, double* states, const double* b, double* y,
                         const KernelOptions& options = {});

// allpassCorrelate over `frames` frames of len samples each, back to back: frame f is
// samples[f * len ..), its state column f of states and its sums column f of r (the order + 1
// doubles from f * (order + 1) of each), added to as allpassCorrelate adds. The same bits as
// allpassCorrelate on each frame. Pre: as allpassCorrelate for each frame; states and r hold
// (order + 1) * frames doubles each and overlap nothing. order < 0 writes nothing.
void allpassCorrelateFrames(const double* samples, int32_t order, double lambda,
                            std::size_t len, std::size_t frames, double* states, double* r,
                            const KernelOptions& options = {});

#endif
