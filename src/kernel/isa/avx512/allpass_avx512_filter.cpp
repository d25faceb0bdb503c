// The AVX-512 path's warped FIR filter (allpass_avx512.cpp has the rest of the path).

#include "isa_avx512.h"

#if TOLVANE_ISA_AVX512
#include "wavefront/cascade.h"

const AllpassFilterPart allpassAvx512Filter = wavefrontFilterPart<Avx512>();

#else

const AllpassFilterPart allpassAvx512Filter = {};

#endif
