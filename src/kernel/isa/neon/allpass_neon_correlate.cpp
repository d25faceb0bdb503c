// The NEON path's correlation (allpass_neon.cpp has the rest of the path).

#include "isa_neon.h"

#if TOLVANE_ISA_NEON
#include "wavefront/cascade.h"

const AllpassCorrelatePart allpassNeonCorrelate = wavefrontCorrelatePart<Neon>();

#else

const AllpassCorrelatePart allpassNeonCorrelate = {};

#endif
