// The AVX2 path's warped FIR filter (allpass_avx2.cpp has the rest of the path).

#include "isa_avx2.h"

#if TOLVANE_ISA_AVX2
#include "wavefront/cascade.h"

const AllpassFilterPart allpassAvx2Filter = wavefrontFilterPart<Avx2>();

#else

const AllpassFilterPart allpassAvx2Filter = {};

#endif
