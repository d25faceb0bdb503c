// AVX2, four doubles a vector: the operations the wavefront and the pole-zero filter's lanes
// take of a vector type (wavefront/recurrence.h lists them), for the AVX2 path's files, which
// alone are compiled with AVX2 enabled. TOLVANE_ISA_AVX2 is 1 where a file compiles that path:
// where the compiler targets AVX2 and the build has not left the path out (TOLVANE_OMIT_PATH).
#ifndef TOLVANE_ISA_AVX2_H
#define TOLVANE_ISA_AVX2_H

#include "fp_exact.h"

#include "allpass_paths.h"

#if defined(__AVX2__) && !defined(TOLVANE_OMIT_PATH)
#define TOLVANE_ISA_AVX2 1

#include <immintrin.h>

namespace {

struct Avx2 {
    using Vec = __m256d;
    static constexpr int W = 4;
    static Vec set1(double x) { return _mm256_set1_pd(x); }
    static Vec add(Vec a, Vec b) { return _mm256_add_pd(a, b); }
    static Vec sub(Vec a, Vec b) { return _mm256_sub_pd(a, b); }
    static Vec mul(Vec a, Vec b) { return _mm256_mul_pd(a, b); }
    static Vec div(Vec a, Vec b) { return _mm256_div_pd(a, b); }
    static Vec load(const double* p) { return _mm256_load_pd(p); }
    static void store(double* p, Vec v) { _mm256_store_pd(p, v); }
    // Halves, not whole vectors: four 128-bit stores fewer split across cache lines and no
    // shuffles across the halves, measured faster than the transpose's 256-bit stores
    // (docs/performance.md, "The wavefront's choices").
    static void storeTransposed(double* const (&to)[4], const Vec (&r)[4])
    {
        const Vec a = _mm256_unpacklo_pd(r[0], r[1]), b = _mm256_unpackhi_pd(r[0], r[1]);
        const Vec c = _mm256_unpacklo_pd(r[2], r[3]), e = _mm256_unpackhi_pd(r[2], r[3]);
        _mm_storeu_pd(to[0], _mm256_castpd256_pd128(a));
        _mm_storeu_pd(to[0] + 2, _mm256_castpd256_pd128(c));
        _mm_storeu_pd(to[1], _mm256_castpd256_pd128(b));
        _mm_storeu_pd(to[1] + 2, _mm256_castpd256_pd128(e));
        _mm_storeu_pd(to[2], _mm256_extractf128_pd(a, 1));
        _mm_storeu_pd(to[2] + 2, _mm256_extractf128_pd(c, 1));
        _mm_storeu_pd(to[3], _mm256_extractf128_pd(b, 1));
        _mm_storeu_pd(to[3] + 2, _mm256_extractf128_pd(e, 1));
    }
    static void transpose(Vec (&r)[4])
    {
        // Pairs within each 128-bit half, then the halves.
        const Vec a = _mm256_unpacklo_pd(r[0], r[1]), b = _mm256_unpackhi_pd(r[0], r[1]);
        const Vec c = _mm256_unpacklo_pd(r[2], r[3]), e = _mm256_unpackhi_pd(r[2], r[3]);
        r[0] = _mm256_permute2f128_pd(a, c, 0x20);
        r[1] = _mm256_permute2f128_pd(b, e, 0x20);
        r[2] = _mm256_permute2f128_pd(a, c, 0x31);
        r[3] = _mm256_permute2f128_pd(b, e, 0x31);
    }
    static Vec shiftInLane0(Vec v, Vec u)
    {
        return _mm256_blend_pd(_mm256_permute4x64_pd(v, _MM_SHUFFLE(2, 1, 0, 3)), u, 1);
    }
    static Vec shiftIn(Vec v, double x) { return shiftInLane0(v, _mm256_set1_pd(x)); }
    static __m128d lastLanes(Vec a, Vec b)
    {
        return _mm_unpackhi_pd(_mm256_extractf128_pd(a, 1), _mm256_extractf128_pd(b, 1));
    }
    static void storePair(double* to, Vec a, Vec b) { _mm_storeu_pd(to, lastLanes(a, b)); }
    // Through the rotation shiftIn makes of the same vector, where there is one: the compiler
    // makes it once for both, and lane 3 then costs no extraction of its own.
    static void storeLast(double* to, Vec v)
    {
        const Vec rotated = _mm256_permute4x64_pd(v, _MM_SHUFFLE(2, 1, 0, 3));
        _mm_store_sd(to, _mm256_castpd256_pd128(rotated));
    }
    static void streamPair(double* to, Vec a, Vec b) { _mm_stream_pd(to, lastLanes(a, b)); }
    static Vec inRange(Vec d, Vec lo, Vec hi)
    {
        return _mm256_and_pd(_mm256_cmp_pd(lo, d, _CMP_LE_OQ), _mm256_cmp_pd(d, hi, _CMP_LT_OQ));
    }
    static Vec select(Vec mask, Vec a, Vec b) { return _mm256_blendv_pd(b, a, mask); }
};

}  // namespace

#else
#define TOLVANE_ISA_AVX2 0
#endif

#endif
