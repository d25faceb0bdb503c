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

// What an allpass_<isa>.cpp contributes: every function, or all null where this build does
// not compile that instruction set.
struct AllpassKernel {
    AllpassStateFn cascade;
    AllpassTapsFn cascadeTaps;
    AllpassFilterFn filter;
    AllpassCorrelateFn correlate;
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

// How a vector path runs a cascade on one thread: its wavefront group by group (a single
// group where the order fits one) over blocks of samples, or one sweep over every section.
enum class AllpassSchedule { chosen, groups, sweep };

// The forms of a cascade call, which differ in what a sweep's fill and drain cost.
enum class AllpassForm { state, filter, correlate };

// The schedule of a `form` call for `order` sections over `count` samples on a path of `lanes`
// doubles a vector and groups of up to `group` sections: the forced one where
// allpassForceSchedule has set one, else the measured choice (groups wherever order <= group).
// Pre: order >= 1, count >= 1, lanes >= 1, group >= 1.
AllpassSchedule allpassScheduleFor(AllpassForm form, int lanes, int32_t group, int32_t order,
                                   int32_t count);

// Forces the schedule of every later call at every order on every vector path, chosen undoing
// it: for tests and benchmarks, while no other thread runs the kernel. The bits stay the same.
void allpassForceSchedule(AllpassSchedule schedule);

#endif
