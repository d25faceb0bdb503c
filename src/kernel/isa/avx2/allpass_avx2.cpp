// Wavefront path on AVX2, four sections a vector. Compiled with AVX2 enabled for the path's
// files alone; it runs only where the dispatcher has seen the CPU support it.
// Here its state-only and every-tap wavefronts, its pipeline stretches and its pole-zero
// filter. Its filter and its correlation, two thirds of its code, are files of their own
// (allpass_avx2_filter.cpp, allpass_avx2_correlate.cpp), so that a build compiles the three
// at once.

#include "isa_avx2.h"

#if TOLVANE_ISA_AVX2
#include "iir_lanes.h"
#include "wavefront/cascade.h"

const AllpassKernel allpassAvx2Kernel =
    withIirLanes<Avx2>(wavefrontKernel<Avx2, allpassAvx2Filter, allpassAvx2Correlate>());

#else

const AllpassKernel allpassAvx2Kernel = {};

#endif
