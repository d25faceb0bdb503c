// The AVX-512 path's correlation (allpass_avx512.cpp has the rest of the path).

#include "isa_avx512.h"

#if TOLVANE_ISA_AVX512
#include "wavefront/cascade.h"

const AllpassCorrelatePart allpassAvx512Correlate = wavefrontCorrelatePart<Avx512>();

#else

const AllpassCorrelatePart allpassAvx512Correlate = {};

#endif
