// SSE2, two doubles a vector, the baseline of every x86-64 CPU: the operations the wavefront
// and the pole-zero filter's lanes take of a vector type (wavefront/recurrence.h lists them),
// for the SSE2 path's files. TOLVANE_ISA_SSE2 is 1 where a file compiles that path: where
// every CPU the build targets has SSE2 and the build has not left the path out
// (TOLVANE_OMIT_PATH).
#ifndef TOLVANE_ISA_SSE2_H
#define TOLVANE_ISA_SSE2_H

#include "fp_exact.h"

#include "allpass_paths.h"

#if TOLVANE_TARGET_SSE2 && !defined(TOLVANE_OMIT_PATH)
#define TOLVANE_ISA_SSE2 1

#include <emmintrin.h>

namespace {

struct Sse2 {
    using Vec = __m128d;
    static constexpr int W = 2;
    static Vec set1(double x) { return _mm_set1_pd(x); }
    static Vec add(Vec a, Vec b) { return _mm_add_pd(a, b); }
    static Vec sub(Vec a, Vec b) { return _mm_sub_pd(a, b); }
    static Vec mul(Vec a, Vec b) { return _mm_mul_pd(a, b); }
    static Vec div(Vec a, Vec b) { return _mm_div_pd(a, b); }
    static Vec load(const double* p) { return _mm_load_pd(p); }
    static void store(double* p, Vec v) { _mm_store_pd(p, v); }
    static void transpose(Vec (&r)[2])
    {
        const Vec low = _mm_unpacklo_pd(r[0], r[1]);
        r[1] = _mm_unpackhi_pd(r[0], r[1]);
        r[0] = low;
    }
    static void storeTransposed(double* const (&to)[2], const Vec (&r)[2])
    {
        Vec t[2] = {r[0], r[1]};
        transpose(t);
        _mm_storeu_pd(to[0], t[0]);
        _mm_storeu_pd(to[1], t[1]);
    }
    static Vec shiftInLane0(Vec v, Vec u) { return _mm_unpacklo_pd(u, v); }
    static Vec shiftIn(Vec v, double x) { return shiftInLane0(v, _mm_set_sd(x)); }
    static void storePair(double* to, Vec a, Vec b) { _mm_storeu_pd(to, _mm_unpackhi_pd(a, b)); }
    static void storeLast(double* to, Vec v) { _mm_storeh_pd(to, v); }
    static void streamPair(double* to, Vec a, Vec b) { _mm_stream_pd(to, _mm_unpackhi_pd(a, b)); }
    static Vec inRange(Vec d, Vec lo, Vec hi)
    {
        return _mm_and_pd(_mm_cmple_pd(lo, d), _mm_cmplt_pd(d, hi));
    }
    static Vec select(Vec mask, Vec a, Vec b)
    {
        return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b));
    }
};

}  // namespace

#else
#define TOLVANE_ISA_SSE2 0
#endif

#endif
