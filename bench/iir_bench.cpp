// The pole-zero filter's speed (being written).
#include <benchmark/benchmark.h>
BENCHMARK_MAIN();
