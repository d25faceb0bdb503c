// The dispatcher's plan for a call: which path runs it, on what schedule, on how many threads
// over what blocks. allpassPlan makes it from the call's form, order and count and the host's
// options; the entries of tolvane/allpass.h run each piece of a call on its plan, and tests and
// benchmarks run a call on a plan of their own. The wavefront and the pipeline take what the
// plan says and decide nothing of it; every plan gives the same bits.
#ifndef TOLVANE_PLAN_H
#define TOLVANE_PLAN_H

#include "allpass_paths.h"
#include "tolvane/threads.h"

#include <cstddef>
#include <cstdint>

struct AllpassPlan {
    AllpassPath path = AllpassPath::plain;
    // The state-only form's schedule on one thread, and the pipeline's state-only stretches'.
    AllpassSchedule schedule = AllpassSchedule::groups;
    AllpassSchedule stretchSchedule = AllpassSchedule::groups;
    // 1: on the caller's thread; more: the pipeline on up to that many, over blocks of `block`
    // samples (block >= 1), or on one where the path has no stretch or the order, the threads
    // that start or the memory to be had allow only one.
    int threads = 1;
    int32_t block = 0;
};

// One call of a form: samples[0..count) through `order` sections from state, as the entry of
// that form in tolvane/allpass.h says, with taps and stride (taps), b and y (filter), r
// (correlate); the other operands unused. Frames calls take count as each frame's length and
// state as the first column of their states.
struct AllpassCall {
    AllpassForm form = AllpassForm::state;
    const double* samples = nullptr;
    int32_t order = 0;
    double lambda = 0.0;
    int32_t count = 0;
    double* state = nullptr;
    double* taps = nullptr;
    std::size_t stride = 0;
    const double* b = nullptr;
    double* y = nullptr;
    double* r = nullptr;
};

// The calls of each form, as their entries in tolvane/allpass.h take them. Each names every
// member, so that the compiler writes them once, not after clearing the whole (a string
// instruction whose start-up costs a short call a measurable share).
inline AllpassCall allpassStateCall(const double* samples, int32_t order, double lambda,
                                    int32_t count, double* state)
{
    return {AllpassForm::state, samples, order, lambda, count, state,
            nullptr,            0,       nullptr, nullptr, nullptr};
}

inline AllpassCall allpassTapsCall(const double* samples, int32_t order, double lambda,
                                   int32_t count, double* state, double* taps,
                                   std::size_t stride)
{
    return {AllpassForm::taps, samples, order, lambda, count, state,
            taps,              stride,  nullptr, nullptr, nullptr};
}

inline AllpassCall allpassFilterCall(const double* samples, int32_t order, double lambda,
                                     int32_t count, double* state, const double* b, double* y)
{
    return {AllpassForm::filter, samples, order, lambda, count, state, nullptr, 0, b, y, nullptr};
}

inline AllpassCall allpassCorrelateCall(const double* samples, int32_t order, double lambda,
                                        int32_t count, double* state, double* r)
{
    return {AllpassForm::correlate, samples, order, lambda, count, state,
            nullptr,                0,       nullptr, nullptr, r};
}

// The dispatcher's plan for a `form` call of `order` sections over `count` samples: the plain
// loop where order <= 0 or a wavefront's start-up would not pay, else the best path, the
// threads that pay (at most options allow) and the schedules measured fastest.
AllpassPlan allpassPlan(AllpassForm form, int32_t order, int32_t count,
                        const KernelOptions& options);

// The plan that runs a call on `path` on the caller's thread, its state-only form on the
// schedule the dispatcher would choose there for `order` sections over `count` samples: what
// tests and benchmarks run each path on. Pre: path is a row of the table.
AllpassPlan allpassPlanOn(AllpassPath path, int32_t order, int32_t count);

// The schedule of the state-only stretches of a call of `order` sections on the best path on
// `threads` threads over blocks of `block` samples: the single-thread rule, for the longest
// stretch over a whole block. Pre: order >= 1, threads >= 1, block >= 1.
AllpassSchedule allpassStretchSchedule(int32_t order, int threads, int32_t block);

// Runs call on plan: the plain loop where order <= 0 or count <= 0. Pre: plan.path available,
// and as the call's entry.
void allpassRun(const AllpassCall& call, const AllpassPlan& plan);

// Runs a frames call (form filter or correlate) of `frames` frames of call.count samples on
// plan's path on one thread: back to back through the path's frames form, or frame by frame
// through allpassRun where order <= 0, count <= 0 or frames <= 0. Pre: plan.path available,
// as the frames entry, and count * frames fits int32_t.
void allpassRunFrames(const AllpassCall& call, int32_t frames, const AllpassPlan& plan);

// Runs call over `count` samples (call.count unused; none where count <= 0) in consecutive
// pieces of at most `piece`,
// each on the dispatcher's plan for it, carrying the state (and the sums) from piece to piece:
// what the entries do with counts past a wavefront's int32_t. Pre: piece >= 1, and as the
// call's entry for the whole count.
void allpassRunPieces(AllpassCall call, int64_t count, const KernelOptions& options,
                      int32_t piece);

// The block the pipeline takes for a call of count samples on `threads` threads.
int32_t allpassPipelineBlock(int32_t count, int threads);

// The schedule the dispatcher measured fastest for a `form` call of `order` sections over
// `count` samples on a path of `lanes` doubles a vector and groups of up to `group` sections
// (groups wherever order <= group). Pre: order >= 1, count >= 1, lanes >= 1, group >= 1.
AllpassSchedule allpassScheduleFor(AllpassForm form, int lanes, int32_t group, int32_t order,
                                   int32_t count);

#endif
