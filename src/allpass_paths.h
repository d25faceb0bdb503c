// The kernel's code paths, for the dispatcher and for tests and benchmarks that run each one by
// name. allpassCascade, allpassCascadeTaps, allpassFilter and allpassCorrelate pick among them;
// every path gives the same bits.
//
// A new instruction set takes: a value in AllpassPath, a file allpass_<isa>.cpp defining its
// AllpassKernel, a row in the table in allpass.cpp, and the file in the build's source lists.
#ifndef TOLVANE_ALLPASS_PATHS_H
#define TOLVANE_ALLPASS_PATHS_H

#include <cstddef>
#include <cstdint>
#include <vector>

// In the order of allpassPaths(): the value is the row's index.
enum class AllpassPath { plain, portable, sse2, avx2, neon };

// allpassCascade's contract, for order >= 1 and count >= 1.
using AllpassStateFn = void (*)(const double* samples, int32_t order, double lambda,
                                int32_t count, double* state);
// allpassCascadeTaps's contract, for order >= 1 and count >= 1.
using AllpassTapsFn = void (*)(const double* samples, int32_t order, double lambda,
                               int32_t count, double* state, double* taps, std::size_t stride);
// allpassFilter's contract, for order >= 1 and count >= 1.
using AllpassFilterFn = void (*)(const double* samples, int32_t order, double lambda,
                                 int32_t count, double* state, const double* b, double* y);
// allpassCorrelate's contract, for order >= 1 and count >= 1.
using AllpassCorrelateFn = void (*)(const double* samples, int32_t order, double lambda,
                                    int32_t count, double* state, double* r);

// allpassFilterFrames's contract, for order >= 1, len >= 1, frames >= 1 and len * frames
// fitting int32_t.
using AllpassFilterFramesFn = void (*)(const double* samples, int32_t order, double lambda,
                                       int32_t len, int32_t frames, double* states,
                                       const double* b, double* y);
// allpassCorrelateFrames's contract, for order >= 1, len >= 1, frames >= 1 and len * frames
// fitting int32_t.
using AllpassCorrelateFramesFn = void (*)(const double* samples, int32_t order, double lambda,
                                          int32_t len, int32_t frames, double* states,
                                          double* r);

// What an allpass_<isa>.cpp contributes: every function, or all null where this build does
// not compile that instruction set.
struct AllpassKernel {
    AllpassStateFn cascade;
    AllpassTapsFn cascadeTaps;
    AllpassFilterFn filter;
    AllpassCorrelateFn correlate;
    AllpassFilterFramesFn filterFrames;
    AllpassCorrelateFramesFn correlateFrames;
};

extern const AllpassKernel allpassPortableKernel;
extern const AllpassKernel allpassSse2Kernel;
extern const AllpassKernel allpassAvx2Kernel;
extern const AllpassKernel allpassNeonKernel;

// One row of the table: the path, its name for messages, whether this build has it and this
// CPU runs it, and its functions (all null where not available).
struct AllpassPathInfo {
    AllpassPath path;
    const char* name;
    bool available;
    AllpassStateFn cascade;
    AllpassTapsFn cascadeTaps;
    AllpassFilterFn filter;
    AllpassCorrelateFn correlate;
    AllpassFilterFramesFn filterFrames;
    AllpassCorrelateFramesFn correlateFrames;
};

// Every path, indexed by AllpassPath; plain first, then in rising preference: the dispatcher
// takes the last available row for long enough signals. Built once, on the first call.
const std::vector<AllpassPathInfo>& allpassPaths();

// The row of a path: allpassPaths()[path].
const AllpassPathInfo& allpassPathInfo(AllpassPath path);

// The path the dispatcher uses on this CPU for long enough signals.
AllpassPath allpassBestPath();

// allpassCascade forced onto one path (the plain loop where order <= 0 or count <= 0).
// Pre: allpassPathInfo(path).available, and as allpassCascade.
void allpassCascadeOn(AllpassPath path, const double* samples, int32_t order, double lambda,
                      int32_t count, double* state);

// allpassCascadeTaps forced onto one path (the plain loop where order <= 0 or count <= 0).
// Pre: allpassPathInfo(path).available, and as allpassCascadeTaps.
void allpassCascadeTapsOn(AllpassPath path, const double* samples, int32_t order, double lambda,
                          int32_t count, double* state, double* taps, std::size_t stride);

// allpassFilter forced onto one path (the plain loop where order <= 0 or count <= 0).
// Pre: allpassPathInfo(path).available, and as allpassFilter.
void allpassFilterOn(AllpassPath path, const double* samples, int32_t order, double lambda,
                     int32_t count, double* state, const double* b, double* y);

// allpassCorrelate forced onto one path (the plain loop where order <= 0 or count <= 0).
// Pre: allpassPathInfo(path).available, and as allpassCorrelate.
void allpassCorrelateOn(AllpassPath path, const double* samples, int32_t order, double lambda,
                        int32_t count, double* state, double* r);

// allpassFilterFrames forced onto one path (frame by frame through allpassFilterOn where
// order <= 0, len <= 0 or frames <= 0). Pre: allpassPathInfo(path).available, as
// allpassFilterFrames, and len * frames fits int32_t.
void allpassFilterFramesOn(AllpassPath path, const double* samples, int32_t order, double lambda,
                           int32_t len, int32_t frames, double* states, const double* b,
                           double* y);

// allpassCorrelateFrames forced onto one path (frame by frame through allpassCorrelateOn where
// order <= 0, len <= 0 or frames <= 0). Pre: allpassPathInfo(path).available, as
// allpassCorrelateFrames, and len * frames fits int32_t.
void allpassCorrelateFramesOn(AllpassPath path, const double* samples, int32_t order,
                              double lambda, int32_t len, int32_t frames, double* states,
                              double* r);

#endif
