// Wavefront path on SSE2, two sections a vector: the baseline of every x86-64 CPU.
// Here its state-only and every-tap wavefronts, its pipeline stretches and its pole-zero
// filter. Its filter and its correlation, two thirds of its code, are files of their own
// (allpass_sse2_filter.cpp, allpass_sse2_correlate.cpp), so that a build compiles the three
// at once.

#include "isa_sse2.h"

#if TOLVANE_ISA_SSE2
#include "iir_lanes.h"
#include "wavefront/cascade.h"

const AllpassKernel allpassSse2Kernel =
    withIirLanes<Sse2>(wavefrontKernel<Sse2, allpassSse2Filter, allpassSse2Correlate>());

#else

const AllpassKernel allpassSse2Kernel = {};

#endif
