// Wavefront path on AVX-512 (F and DQ), eight sections a vector. Compiled with AVX-512
// enabled for the path's files alone; it runs only where the dispatcher has seen the CPU and the
// operating system support it.
// Here its state-only and every-tap wavefronts, its pipeline stretches and its pole-zero
// filter. Its filter and its correlation, two thirds of its code, are files of their own
// (allpass_avx512_filter.cpp, allpass_avx512_correlate.cpp), so that a build compiles the three
// at once.

#include "isa_avx512.h"

#if TOLVANE_ISA_AVX512
#include "iir_lanes.h"
#include "wavefront/cascade.h"

const AllpassKernel allpassAvx512Kernel =
    withIirLanes<Avx512>(wavefrontKernel<Avx512, allpassAvx512Filter, allpassAvx512Correlate>());

#else

const AllpassKernel allpassAvx512Kernel = {};

#endif
