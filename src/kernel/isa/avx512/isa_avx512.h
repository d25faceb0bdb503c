// AVX-512 (F and DQ), eight doubles a vector: the operations the wavefront and the pole-zero
// filter's lanes take of a vector type (wavefront/recurrence.h lists them), for the AVX-512
// path's files, which alone are compiled with AVX-512 enabled. TOLVANE_ISA_AVX512 is 1 where a
// file compiles that path: where the compiler targets AVX-512 F and DQ and the build has not
// left the path out (TOLVANE_OMIT_PATH).
#ifndef TOLVANE_ISA_AVX512_H
#define TOLVANE_ISA_AVX512_H

#include "fp_exact.h"

#include "allpass_paths.h"

#if defined(__AVX512F__) && defined(__AVX512DQ__) && !defined(TOLVANE_OMIT_PATH)
#define TOLVANE_ISA_AVX512 1

// GCC 12's intrinsics pass an undefined vector as the merge source of their unmasked forms,
// which -Wuninitialized and -Wmaybe-uninitialized report wherever they are inlined (GCC bug
// 105593). The reports carry the header's lines, so this silences those lines only; an
// uninitialised vector of ours passed into an intrinsic would go unreported here too, but the
// same wavefront code is built for AVX2 and SSE2 with the warnings on.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ < 13
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#else
#include <immintrin.h>
#endif


namespace {

struct Avx512 {
    using Vec = __m512d;
    static constexpr int W = 8;
    static Vec set1(double x) { return _mm512_set1_pd(x); }
    static Vec add(Vec a, Vec b) { return _mm512_add_pd(a, b); }
    static Vec sub(Vec a, Vec b) { return _mm512_sub_pd(a, b); }
    static Vec mul(Vec a, Vec b) { return _mm512_mul_pd(a, b); }
    static Vec div(Vec a, Vec b) { return _mm512_div_pd(a, b); }
    static Vec load(const double* p) { return _mm512_load_pd(p); }
    static void store(double* p, Vec v) { _mm512_store_pd(p, v); }
    // Each stage swaps one bit of the row index with the same bit of the lane index: bit 0
    // within pairs of lanes, bit 1 across pairs, bit 2 across the halves.
    static void transpose(Vec (&r)[8])
    {
        Vec t[8];
        for (int j = 0; j < 8; j += 2) {
            t[j] = _mm512_unpacklo_pd(r[j], r[j + 1]);
            t[j + 1] = _mm512_unpackhi_pd(r[j], r[j + 1]);
        }
        const __m512i low = _mm512_set_epi64(13, 12, 5, 4, 9, 8, 1, 0);
        const __m512i high = _mm512_set_epi64(15, 14, 7, 6, 11, 10, 3, 2);
        for (int j : {0, 1, 4, 5}) {
            r[j] = _mm512_permutex2var_pd(t[j], low, t[j + 2]);
            r[j + 2] = _mm512_permutex2var_pd(t[j], high, t[j + 2]);
        }
        for (int j = 0; j < 4; ++j) {
            t[j] = _mm512_shuffle_f64x2(r[j], r[j + 4], 0x44);
            t[j + 4] = _mm512_shuffle_f64x2(r[j], r[j + 4], 0xee);
        }
        for (int j = 0; j < 8; ++j)
            r[j] = t[j];
    }
    static void storeTransposed(double* const (&to)[8], const Vec (&r)[8])
    {
        Vec t[8];
        for (int j = 0; j < 8; ++j)
            t[j] = r[j];
        transpose(t);
        for (int j = 0; j < 8; ++j)
            _mm512_storeu_pd(to[j], t[j]);
    }
    // Lane 7 to lane 0 and every other lane one up: the rotation that shiftIn and storeLast
    // share, so that the compiler makes it once for both.
    static Vec rotate(Vec v)
    {
        const __m512i up = _mm512_castpd_si512(v);
        return _mm512_castsi512_pd(_mm512_alignr_epi64(up, up, 7));
    }
    static Vec shiftInLane0(Vec v, Vec u) { return _mm512_mask_mov_pd(rotate(v), 1, u); }
    static Vec shiftIn(Vec v, double x) { return shiftInLane0(v, _mm512_set1_pd(x)); }
    static __m128d lastLanes(Vec a, Vec b)
    {
        return _mm_unpackhi_pd(_mm512_extractf64x2_pd(a, 3), _mm512_extractf64x2_pd(b, 3));
    }
    static void storePair(double* to, Vec a, Vec b) { _mm_storeu_pd(to, lastLanes(a, b)); }
    static void storeLast(double* to, Vec v)
    {
        _mm_store_sd(to, _mm512_castpd512_pd128(rotate(v)));
    }
    static void streamPair(double* to, Vec a, Vec b) { _mm_stream_pd(to, lastLanes(a, b)); }
    // Masks travel as vectors, all ones where set, as on the other paths.
    static Vec inRange(Vec d, Vec lo, Vec hi)
    {
        const __mmask8 in = static_cast<__mmask8>(_mm512_cmp_pd_mask(lo, d, _CMP_LE_OQ) &
                                                  _mm512_cmp_pd_mask(d, hi, _CMP_LT_OQ));
        return _mm512_castsi512_pd(_mm512_movm_epi64(in));
    }
    static Vec select(Vec mask, Vec a, Vec b)
    {
        return _mm512_mask_blend_pd(_mm512_movepi64_mask(_mm512_castpd_si512(mask)), b, a);
    }
};

}  // namespace

#else
#define TOLVANE_ISA_AVX512 0
#endif

#endif
