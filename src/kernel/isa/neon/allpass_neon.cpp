// Wavefront path on arm64 NEON, two sections a vector.
// Here its state-only and every-tap wavefronts, its pipeline stretches and its pole-zero
// filter. Its filter and its correlation, two thirds of its code, are files of their own
// (allpass_neon_filter.cpp, allpass_neon_correlate.cpp), so that a build compiles the three
// at once.

#include "isa_neon.h"

#if TOLVANE_ISA_NEON
#include "iir_lanes.h"
#include "wavefront/cascade.h"

const AllpassKernel allpassNeonKernel =
    withIirLanes<Neon>(wavefrontKernel<Neon, allpassNeonFilter, allpassNeonCorrelate>());

#else

const AllpassKernel allpassNeonKernel = {};

#endif
