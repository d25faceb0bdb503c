// Wavefront path in plain C++, one section a "lane": no SIMD, but every section of a step is
// independent of the others, so any CPU overlaps them.

#include "fp_exact.h"

#include "allpass_paths.h"

// Where SSE2 (every x86-64 CPU, and the 32-bit builds, which require it) or NEON (every arm64
// CPU) is there, the dispatcher never takes this path, so a user's build leaves it out; the
// tests' build defines TOLVANE_PORTABLE_PATH to run it beside the others.
#if defined(TOLVANE_PORTABLE_PATH) || !(TOLVANE_TARGET_SSE2 || TOLVANE_TARGET_NEON)
#include "isa_scalar.h"
#include "wavefront/cascade.h"

// Groups of up to 8 sections and no sweeps: a CPU without vector units runs some 4 to 8
// independent sections a step at once (2 to 4 pipes, each section a chain of three
// operations), so wider groups gain it nothing but a fill and a drain a block; the dispatcher
// takes SSE2 or NEON on x86-64 and arm64, which have them. A fifth of the time to compile, so
// the filter and the correlation stay in this file.
namespace {
const AllpassFilterPart portableFilter = wavefrontFilterPart<Scalar, 8, false>();
const AllpassCorrelatePart portableCorrelate = wavefrontCorrelatePart<Scalar, 8, false>();
}  // namespace

const AllpassKernel allpassPortableKernel = [] {
    AllpassKernel kernel = wavefrontKernel<Scalar, portableFilter, portableCorrelate, 8, false>();
    kernel.iirFrames = iirScalarFrames;
    return kernel;
}();

#else

const AllpassKernel allpassPortableKernel = {};

#endif
