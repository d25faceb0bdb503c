// The AVX2 path's correlation (allpass_avx2.cpp has the rest of the path).

#include "isa_avx2.h"

#if TOLVANE_ISA_AVX2
#include "wavefront/cascade.h"

const AllpassCorrelatePart allpassAvx2Correlate = wavefrontCorrelatePart<Avx2>();

#else

const AllpassCorrelatePart allpassAvx2Correlate = {};

#endif
