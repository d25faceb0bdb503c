// arm64 NEON, two doubles a vector: the operations the wavefront and the pole-zero filter's
// lanes take of a vector type (wavefront/recurrence.h lists them), for the NEON path's files.
// TOLVANE_ISA_NEON is 1 where a file compiles that path: where the build targets arm64 and has
// not left the path out (TOLVANE_OMIT_PATH).
#ifndef TOLVANE_ISA_NEON_H
#define TOLVANE_ISA_NEON_H

#include "fp_exact.h"

#include "allpass_paths.h"

#if TOLVANE_TARGET_NEON && !defined(TOLVANE_OMIT_PATH)
#define TOLVANE_ISA_NEON 1

#include <arm_neon.h>

namespace {

struct Neon {
    using Vec = float64x2_t;
    static constexpr int W = 2;
    static Vec set1(double x) { return vdupq_n_f64(x); }
    static Vec add(Vec a, Vec b) { return vaddq_f64(a, b); }
    static Vec sub(Vec a, Vec b) { return vsubq_f64(a, b); }
    static Vec mul(Vec a, Vec b) { return vmulq_f64(a, b); }
    static Vec div(Vec a, Vec b) { return vdivq_f64(a, b); }
    static Vec load(const double* p) { return vld1q_f64(p); }
    static void store(double* p, Vec v) { vst1q_f64(p, v); }
    static void transpose(Vec (&r)[2])
    {
        const Vec low = vzip1q_f64(r[0], r[1]);
        r[1] = vzip2q_f64(r[0], r[1]);
        r[0] = low;
    }
    static void storeTransposed(double* const (&to)[2], const Vec (&r)[2])
    {
        Vec t[2] = {r[0], r[1]};
        transpose(t);
        vst1q_f64(to[0], t[0]);
        vst1q_f64(to[1], t[1]);
    }
    static Vec shiftInLane0(Vec v, Vec u) { return vzip1q_f64(u, v); }
    static Vec shiftIn(Vec v, double x) { return shiftInLane0(v, vdupq_n_f64(x)); }
    static void storePair(double* to, Vec a, Vec b) { vst1q_f64(to, vzip2q_f64(a, b)); }
    static void storeLast(double* to, Vec v) { vst1q_lane_f64(to, v, 1); }
    // No store past the cache here: a plain one.
    static void streamPair(double* to, Vec a, Vec b) { storePair(to, a, b); }
    static uint64x2_t inRange(Vec d, Vec lo, Vec hi)
    {
        return vandq_u64(vcleq_f64(lo, d), vcltq_f64(d, hi));
    }
    static Vec select(uint64x2_t mask, Vec a, Vec b) { return vbslq_f64(mask, a, b); }
};

}  // namespace

#else
#define TOLVANE_ISA_NEON 0
#endif

#endif
