# What every build of the module compiles, and the floating-point flags that keep its results
# the same bits everywhere. CMake, build_tolvane.m and the Octave package's Makefile all read
# this file, so each line stays a plain Make assignment: NAME = word word ...
#
# FUNCTIONS lists the MEX functions; each is linked from its own GATEWAY_<function> sources and
# the whole kernel, and has its help file <function>.m in tolvane/.
FUNCTIONS = tolvane tolvane_filter tolvane_acorr tolvane_iir tolvane_lpc
GATEWAY_tolvane = gateway.cpp
GATEWAY_tolvane_filter = gateway_filter.cpp
GATEWAY_tolvane_acorr = gateway_acorr.cpp
GATEWAY_tolvane_iir = gateway_iir.cpp
GATEWAY_tolvane_lpc = gateway_lpc.cpp
GATEWAY_HEADERS = gateway.h
#
# MFUNCTIONS lists the functions written in m-code: each is tolvane/<function>.m itself, which
# the builds copy beside the modules, with no module of its own.
MFUNCTIONS = tolvane_lambda tolvane_freqz tolvane_unwarp

# The kernel knows no host. Three files per vector instruction set (its state-only and
# every-tap wavefronts, its filter, its correlation), so that a build compiles them at once;
# AVX2_SOURCES are compiled with AVX2 enabled for those files alone, AVX512_SOURCES with
# AVX-512 (F and DQ), and the dispatcher picks a path when it runs.
KERNEL_SOURCES = allpass.cpp allpass_portable.cpp allpass_sse2.cpp allpass_sse2_filter.cpp allpass_sse2_correlate.cpp allpass_avx2.cpp allpass_avx2_filter.cpp allpass_avx2_correlate.cpp allpass_neon.cpp allpass_neon_filter.cpp allpass_neon_correlate.cpp allpass_avx512.cpp allpass_avx512_filter.cpp allpass_avx512_correlate.cpp pipeline.cpp workers.cpp iir.cpp levinson.cpp
SSE2_SOURCES = allpass_sse2.cpp allpass_sse2_filter.cpp allpass_sse2_correlate.cpp
AVX2_SOURCES = allpass_avx2.cpp allpass_avx2_filter.cpp allpass_avx2_correlate.cpp
AVX512_SOURCES = allpass_avx512.cpp allpass_avx512_filter.cpp allpass_avx512_correlate.cpp
# Their flags on x86, for GCC, Clang and MinGW-w64, and for MSVC.
AVX2_FLAGS = -mavx2
AVX2_FLAGS_MSVC = /arch:AVX2
AVX512_FLAGS = -mavx512f -mavx512dq
AVX512_FLAGS_MSVC = /arch:AVX512
# A build for the CPU it runs on (the package's, build_tolvane's and CMake's without the tests,
# unless told to build every path) compiles only the x86 path that CPU runs, its best: the
# other paths' files get OMIT_FLAGS (SSE2_SOURCES) or no instruction-set flags (the AVX ones),
# and compile to empty paths. NATIVE_FLAGS make the compiler report that CPU's instruction
# sets, by the macros __AVX2__, __AVX512F__ and __AVX512DQ__.
OMIT_FLAGS = -DTOLVANE_OMIT_PATH
OMIT_FLAGS_MSVC = /DTOLVANE_OMIT_PATH
NATIVE_FLAGS = -march=native
HEADERS = fp_exact.h allpass.h allpass_paths.h wavefront.h pipeline.h workers.h iir.h iir_lanes.h isa_scalar.h isa_sse2.h isa_avx2.h isa_avx512.h isa_neon.h levinson.h

# One rounding per operation: no contraction into fused multiply-adds, no fast-math.
FP_FLAGS = -ffp-contract=off -fno-fast-math
FP_FLAGS_MSVC = /fp:precise
