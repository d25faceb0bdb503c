// The SSE2 path's warped FIR filter (allpass_sse2.cpp has the rest of the path).

#include "isa_sse2.h"

#if TOLVANE_ISA_SSE2
#include "wavefront/cascade.h"

const AllpassFilterPart allpassSse2Filter = wavefrontFilterPart<Sse2>();

#else

const AllpassFilterPart allpassSse2Filter = {};

#endif
