// The cascade on several threads: a pipeline over contiguous stretches of sections. Thread t
// runs its stretch over block b while thread t + 1 runs the next stretch over block b - 1, and
// every section does the operations of the single-thread call in the same order, so the
// results are the same bits whatever the threads and the block size. Knows no host.
#ifndef TOLVANE_PIPELINE_H
#define TOLVANE_PIPELINE_H

#include "plan.h"

#include <cstddef>
#include <cstdint>

// Runs call on plan.path's kernel, on up to plan.threads threads over blocks of plan.block
// samples, each state-only stretch on plan.stretchSchedule; the path's single-thread call on
// plan.schedule where the path has no stretch, or where the threads that start, the memory to
// be had or the order allow only one. Each thread writes its own sections' state, taps and
// sums; the filter's partial sums travel with the values from stretch to stretch, and r[0] is
// the first stretch's. Pre: plan.path available, plan.threads >= 1, plan.block >= 1,
// call.order >= 1, call.count >= 1, and as the call's entry (y may be samples).
void pipelineRun(const AllpassCall& call, const AllpassPlan& plan);

#endif
