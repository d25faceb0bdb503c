// The NEON path's warped FIR filter (allpass_neon.cpp has the rest of the path).

#include "isa_neon.h"

#if TOLVANE_ISA_NEON
#include "wavefront/cascade.h"

const AllpassFilterPart allpassNeonFilter = wavefrontFilterPart<Neon>();

#else

const AllpassFilterPart allpassNeonFilter = {};

#endif
