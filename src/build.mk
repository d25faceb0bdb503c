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

# The kernel knows no host. One file per instruction set; AVX2_SOURCES are compiled with AVX2
# enabled for that file alone, AVX512_SOURCES with AVX-512 (F and DQ), and the dispatcher picks
# a path when it runs.
KERNEL_SOURCES = allpass.cpp allpass_portable.cpp allpass_sse2.cpp allpass_avx2.cpp allpass_neon.cpp allpass_avx512.cpp pipeline.cpp workers.cpp iir.cpp levinson.cpp
AVX2_SOURCES = allpass_avx2.cpp
AVX512_SOURCES = allpass_avx512.cpp
# Their flags on x86, for GCC, Clang and MinGW-w64, and for MSVC.
AVX2_FLAGS = -mavx2
AVX2_FLAGS_MSVC = /arch:AVX2
AVX512_FLAGS = -mavx512f -mavx512dq
AVX512_FLAGS_MSVC = /arch:AVX512
HEADERS = allpass.h allpass_paths.h wavefront.h pipeline.h workers.h iir.h iir_lanes.h isa_scalar.h levinson.h

# One rounding per operation: no contraction into fused multiply-adds, no fast-math.
FP_FLAGS = -ffp-contract=off -fno-fast-math
FP_FLAGS_MSVC = /fp:precise
