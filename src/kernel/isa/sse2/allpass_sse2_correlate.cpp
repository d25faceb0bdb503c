// The SSE2 path's correlation (allpass_sse2.cpp has the rest of the path).

#include "isa_sse2.h"

#if TOLVANE_ISA_SSE2
#include "wavefront/cascade.h"

const AllpassCorrelatePart allpassSse2Correlate = wavefrontCorrelatePart<Sse2>();

#else

const AllpassCorrelatePart allpassSse2Correlate = {};

#endif
