// The kernel's code paths, for tests and benchmarks that run each one by name.
// allpassCascade picks among them; every path gives the same bits.
#ifndef TOLVANE_ALLPASS_PATHS_H
#define TOLVANE_ALLPASS_PATHS_H

#include <cstdint>

enum class AllpassPath { plain, portable, sse2, avx2, neon };

// Name of a path, for messages: "plain", "portable", "sse2", "avx2", "neon".
const char* allpassPathName(AllpassPath path);

// True when this build has the path and this CPU can run it.
bool allpassPathAvailable(AllpassPath path);

// The vector path allpassCascade uses on this CPU for long enough signals.
AllpassPath allpassBestPath();

// allpassCascade forced onto one path. Pre: allpassPathAvailable(path), and as allpassCascade.
void allpassCascadeOn(AllpassPath path, const double* samples, int32_t order, double lambda,
                      int32_t count, double* state);

// The wavefront paths; each is defined in a file of its own, compiled for its instruction set.
// Pre: order >= 1, count >= 1, otherwise as allpassCascade.
void allpassPortable(const double* samples, int32_t order, double lambda, int32_t count, double* state);
void allpassSse2(const double* samples, int32_t order, double lambda, int32_t count, double* state);
void allpassAvx2(const double* samples, int32_t order, double lambda, int32_t count, double* state);
void allpassNeon(const double* samples, int32_t order, double lambda, int32_t count, double* state);

// Whether each of those was compiled into this build.
extern const bool allpassHasSse2;
extern const bool allpassHasAvx2;
extern const bool allpassHasNeon;

#endif
