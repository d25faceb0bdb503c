// Wavefront path in plain C++, one section a "lane": no SIMD, but every section of a step is
// independent of the others, so any CPU overlaps them.

// No fused multiply-adds, which would change the last bit of some results: MSVC before VS2022
// 17.0 fuses even under /fp:precise, and so does clang-cl, which ignores MSVC's pragma.
#if defined(_MSC_VER) && defined(__clang__)
#pragma clang fp contract(off)
#elif defined(_MSC_VER)
#pragma fp_contract(off)
#endif

#include "allpass_paths.h"

// Where SSE2 (every x86-64 CPU, and the 32-bit builds, which require it) or NEON (every arm64
// CPU) is there, the dispatcher never takes this path, so a user's build leaves it out; the
// tests' build defines TOLVANE_PORTABLE_PATH to run it beside the others.
#if defined(TOLVANE_PORTABLE_PATH) || !(TOLVANE_TARGET_SSE2 || TOLVANE_TARGET_NEON)
#include "iir_lanes.h"
#include "wavefront.h"

namespace {

struct Scalar {
    using Vec = double;
    static constexpr int W = 1;
    static Vec set1(double x) { return x; }
    static Vec add(Vec a, Vec b) { return a + b; }
    static Vec sub(Vec a, Vec b) { return a - b; }
    static Vec mul(Vec a, Vec b) { return a * b; }
    static Vec div(Vec a, Vec b) { return a / b; }
    static Vec load(const double* p) { return *p; }
    static void store(double* p, Vec v) { *p = v; }
    static void transpose(Vec (&)[1]) {}
    static void storeTransposed(double* const (&to)[1], const Vec (&r)[1]) { *to[0] = r[0]; }
    static Vec shiftInLane0(Vec, Vec u) { return u; }
    static Vec shiftIn(Vec v, double x) { return shiftInLane0(v, x); }
    static void storePair(double* to, Vec a, Vec b)
    {
        to[0] = a;
        to[1] = b;
    }
    static void streamPair(double* to, Vec a, Vec b) { storePair(to, a, b); }
    static void storeLast(double* to, Vec v) { *to = v; }
    static bool inRange(Vec d, Vec lo, Vec hi) { return lo <= d && d < hi; }
    static Vec select(bool mask, Vec a, Vec b) { return mask ? a : b; }
};

}  // namespace

// Groups of up to 8 sections and no sweeps: a CPU without vector units runs some 4 to 8
// independent sections a step at once (2 to 4 pipes, each section a chain of three
// operations), so wider groups gain it nothing but a fill and a drain a block; the dispatcher
// takes SSE2 or NEON on x86-64 and arm64, which have them. A fifth of the time to compile.
const AllpassKernel allpassPortableKernel =
    withIirLanes<Scalar>(wavefrontKernel<Scalar, 8, false>());

#else

const AllpassKernel allpassPortableKernel = {};

#endif
