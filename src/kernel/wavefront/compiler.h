// What the wavefront asks of the compiler beyond the language: inlining it must do or must not
// do, aliasing it may assume, pointers it must not see through and loops it must unroll, each
// spelt for GCC and Clang, for MSVC, and plainly for any other compiler.
#ifndef TOLVANE_WAVEFRONT_COMPILER_H
#define TOLVANE_WAVEFRONT_COMPILER_H

// The step must be inlined into its loop so that the lane vectors live in registers.
#if defined(__GNUC__) || defined(__clang__)
#define TOLVANE_INLINE inline __attribute__((always_inline))
#elif defined(_MSC_VER)
#define TOLVANE_INLINE __forceinline
#else
#define TOLVANE_INLINE inline
#endif

// The lanes held in memory alias nothing else the step touches.
#define TOLVANE_RESTRICT __restrict

#if defined(__GNUC__) || defined(__clang__)
#define TOLVANE_LAMBDA_INLINE __attribute__((always_inline))
#else
#define TOLVANE_LAMBDA_INLINE
#endif

#if defined(__GNUC__) || defined(__clang__)
#define TOLVANE_NOINLINE __attribute__((noinline))
#elif defined(_MSC_VER)
#define TOLVANE_NOINLINE __declspec(noinline)
#else
#define TOLVANE_NOINLINE
#endif

// Hides where a pointer comes from, so that the compiler cannot carry what it points to from
// one pass of a loop to the next in registers (MSVC does no such thing).
#if defined(__GNUC__) || defined(__clang__)
#define TOLVANE_OPAQUE(p) __asm__("" : "+r"(p))
#else
#define TOLVANE_OPAQUE(p) static_cast<void>(p)
#endif

// Unrolled in full: the loops it marks have constant counts, up to 64 vectors and the skewed
// round's SKEW more (GCC unrolls a longer loop only by the count it is given, not in full).
#if defined(__clang__)
#define TOLVANE_UNROLL _Pragma("unroll")
#elif defined(__GNUC__)
#define TOLVANE_UNROLL _Pragma("GCC unroll 128")
#else
#define TOLVANE_UNROLL
#endif

// Internal linkage, as everything of the wavefront's (see cascade.h).
namespace {

// An index for array reads in code compiled for every unrolled m but run only where i < n:
// i itself there, and 0 on the branch never taken, so that it too stays in bounds.
constexpr int guardIndex(int i, int n)
{
    return i < n ? i : 0;
}

}  // namespace

#endif
