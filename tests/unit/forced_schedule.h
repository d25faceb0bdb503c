// Forces the long cascades' single-thread schedule for one scope, for the tests that must run
// each schedule whatever the dispatcher would choose.
#ifndef TOLVANE_TEST_FORCED_SCHEDULE_H
#define TOLVANE_TEST_FORCED_SCHEDULE_H

#include "allpass_paths.h"

struct ForcedSchedule {
    explicit ForcedSchedule(AllpassSchedule schedule) { allpassForceSchedule(schedule); }
    ~ForcedSchedule() { allpassForceSchedule(AllpassSchedule::chosen); }
    ForcedSchedule(const ForcedSchedule&) = delete;
    ForcedSchedule& operator=(const ForcedSchedule&) = delete;
};

#endif
