// The kernel's code paths: the table of what each instruction set compiles, which the
// dispatcher (plan.h) picks among and tests and benchmarks run by name. Every path gives the
// same bits.
//
// A new instruction set takes: a line in TOLVANE_VECTOR_PATHS, a folder isa/<isa>/ with a
// header isa_<isa>.h for its vector type and files allpass_<isa>.cpp, allpass_<isa>_filter.cpp
// and allpass_<isa>_correlate.cpp defining its AllpassKernel and its two parts, the files in
// the build's source lists, and, where not every CPU of its architecture runs it, its test in
// allpass.cpp's cpuRuns.
#ifndef TOLVANE_ALLPASS_PATHS_H
#define TOLVANE_ALLPASS_PATHS_H

#include "iir_paths.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Whether every CPU this build targets has SSE2 (every x86-64 one, and 32-bit builds that
// require it) or NEON (every arm64 one): where so, that path's file compiles its wavefront.
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define TOLVANE_TARGET_SSE2 1
#else
#define TOLVANE_TARGET_SSE2 0
#endif
#if defined(__aarch64__) || defined(_M_ARM64)
#define TOLVANE_TARGET_NEON 1
#else
#define TOLVANE_TARGET_NEON 0
#endif

// Every vector path, in rising preference, as X(path, Stem): its AllpassPath value, and the
// stem of the names its files define (allpass<Stem>Kernel, allpass<Stem>Filter,
// allpass<Stem>Correlate). The table of paths, the enum and the declarations below are made
// from this one list.
#define TOLVANE_VECTOR_PATHS(X) \
    X(portable, Portable)       \
    X(sse2, Sse2)               \
    X(avx2, Avx2)               \
    X(neon, Neon)               \
    X(avx512, Avx512)

// In the order of allpassPaths(): the value is the row's index, the plain loop first.
#define TOLVANE_PATH_VALUE(path, Stem) path,
enum class AllpassPath { plain, TOLVANE_VECTOR_PATHS(TOLVANE_PATH_VALUE) };
#undef TOLVANE_PATH_VALUE

// The forms of a cascade call: what its sections compute besides their state.
enum class AllpassForm { state, taps, filter, correlate };

// How a vector path runs a state-only cascade on one thread: its wavefront group by group (a
// single group where the order fits one) over blocks of samples, or one sweep over every
// section, where the path has sweeps and one holds them all (groups otherwise). The bits are
// the same either way.
enum class AllpassSchedule { groups, sweep };

// allpassCascade's contract, for order >= 1 and count >= 1, on the schedule given.
using AllpassStateFn = void (*)(const double* samples, int32_t order, double lambda,
                                int32_t count, double* state, AllpassSchedule schedule);
// allpassCascadeTaps's contract, for order >= 1 and count >= 1.
using AllpassTapsFn = void (*)(const double* samples, int32_t order, double lambda,
                               int32_t count, double* state, double* taps, std::size_t stride);
// allpassFilter's contract, for order >= 1 and count >= 1.
using AllpassFilterFn = void (*)(const double* samples, int32_t order, double lambda,
                                 int32_t count, double* state, const double* b, double* y);
// allpassCorrelate's contract, for order >= 1 and count >= 1.
using AllpassCorrelateFn = void (*)(const double* samples, int32_t order, double lambda,
                                    int32_t count, double* state, double* r);

// One block of a stretch: sections g0 .. g0 + order - 1 of a longer cascade over count samples,
// where tap g0 is the stretch's input. What a thread of the pipeline runs, block after block.
struct AllpassStretch {
    AllpassForm form = AllpassForm::state;
    // state: the stretch's schedule, as a single-thread call takes it (a stretch that feeds
    // the next one sweeps only where a sweep's size holds its sections exactly).
    AllpassSchedule schedule = AllpassSchedule::groups;
    const double* in = nullptr;  // tap g0 for the block's samples, count doubles
    int32_t count = 0;           // >= 1
    int32_t order = 0;           // sections in the stretch, >= 1
    double lambda = 0.0;
    double tap0 = 0.0;           // tap g0 before in[0]
    double* state = nullptr;     // taps g0 + 1 .. g0 + order, updated
    // count doubles, may be in: receives tap g0 + order for each sample where feeds (every
    // form but taps), and is the stretch's scratch otherwise. Where feeds, order is a multiple
    // of the kernel's lanes.
    double* out = nullptr;
    bool feeds = false;
    // Where feeds and not null: receives tap g0 + order for each sample in place of out (which
    // is then scratch), 16-byte aligned, written in part with non-temporal stores where the path
    // has them, so that its lines are not left in this core's cache for another one to read;
    // the caller fences (a store fence on x86) before that other core may read them.
    double* handOff = nullptr;
    // taps: tap g0 + 1 + j for sample i into taps[j * stride + i], j < order; stride >= count.
    double* taps = nullptr;
    std::size_t stride = 0;
    // filter: the sum entering section g0 is sumIn[i], or first * in[i] where sumIn is null;
    // section g0 + j adds coef[j] * its output; sumOut[i] receives the sum after the stretch.
    // sumOut may be sumIn, not in.
    double first = 0.0;
    const double* coef = nullptr;
    const double* sumIn = nullptr;
    double* sumOut = nullptr;
    // correlate: acc[j] <- acc[j] + x[i] * (tap g0 + 1 + j after sample i), i ascending; where
    // energy is not null, *energy <- *energy + x[i] * x[i] too (the stretch from tap 0).
    const double* x = nullptr;
    double* acc = nullptr;
    double* energy = nullptr;
};

// Runs one block of a stretch as its AllpassStretch says, with the same operations in the same
// order as the whole cascade's call, so a pipeline of stretches gives its bits.
using AllpassStretchFn = void (*)(const AllpassStretch& stretch);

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

// A vector path's filter and its correlation, each compiled in a file of its own
// (allpass_<isa>_filter.cpp, allpass_<isa>_correlate.cpp) beside the path's state-only and
// every-tap wavefronts, so that a build compiles the three at once: the call, its frames form
// and its pipeline stretch (for that form only), or all null where the path is not compiled.
struct AllpassFilterPart {
    AllpassFilterFn filter;
    AllpassFilterFramesFn frames;
    AllpassStretchFn stretch;
};
struct AllpassCorrelatePart {
    AllpassCorrelateFn correlate;
    AllpassCorrelateFramesFn frames;
    AllpassStretchFn stretch;
};

// What an allpass_<isa>.cpp contributes, with its filter and correlation parts: every
// function, or all null where this build does not compile that instruction set. lanes: the
// sections of one vector, the grain of the stretches (0 with no stretch); group: the most
// sections one group of its wavefront holds (0 with no wavefront).
struct AllpassKernel {
    AllpassStateFn cascade;
    AllpassTapsFn cascadeTaps;
    AllpassFilterFn filter;
    AllpassCorrelateFn correlate;
    AllpassStretchFn stretch;
    int32_t lanes;
    int32_t group;
    AllpassFilterFramesFn filterFrames;
    AllpassCorrelateFramesFn correlateFrames;
    IirFramesFn iirFrames;  // one channel a lane (iir_lanes.h)
};

// Each vector path's kernel and parts (the portable path keeps its parts in its one file).
#define TOLVANE_PATH_DECLARATIONS(path, Stem)          \
    extern const AllpassKernel allpass##Stem##Kernel;  \
    extern const AllpassFilterPart allpass##Stem##Filter; \
    extern const AllpassCorrelatePart allpass##Stem##Correlate;
TOLVANE_VECTOR_PATHS(TOLVANE_PATH_DECLARATIONS)
#undef TOLVANE_PATH_DECLARATIONS

// One row of the table: the path's functions (all null where not available; stretch null
// where the path has no pipeline, as plain), its name for messages, and whether this build
// has it and this CPU runs it.
struct AllpassPathInfo : AllpassKernel {
    AllpassPath path;
    const char* name;
    bool available;
};

// Every path, indexed by AllpassPath; plain first, then in rising preference: the dispatcher
// takes the last available row for long enough signals. Built once, on the first call.
const std::vector<AllpassPathInfo>& allpassPaths();

// The row of a path: allpassPaths()[path].
const AllpassPathInfo& allpassPathInfo(AllpassPath path);

// The path the dispatcher uses on this CPU for long enough signals.
AllpassPath allpassBestPath();

#endif
