# What every build of the module compiles, and the floating-point flags that keep its results
# the same bits everywhere. CMake, build_tolvane.m and the Octave package's Makefile all read
# this file, so each line stays a plain Make assignment: NAME = word word ... Paths are
# relative to this folder:
#   include/tolvane/  the kernel's public headers, all that a host's binding includes
#   kernel/           the kernel, which knows no host: the dispatcher, the wavefront, the
#                     pole-zero filter, Levinson-Durbin; kernel/wavefront/ the wavefront's
#                     template, a layer a file; kernel/isa/<set>/ one instruction set's path
#                     each, kernel/threads/ the worker pool and the pipeline
#   mex/              the MEX gateways, the only code that includes mex.h
#
# FUNCTIONS lists the MEX functions; each is linked from its own GATEWAY_<function> sources and
# the whole kernel, and has its help file <function>.m in tolvane/.
FUNCTIONS = tolvane tolvane_filter tolvane_acorr tolvane_iir tolvane_lpc
GATEWAY_tolvane = mex/gateway.cpp
GATEWAY_tolvane_filter = mex/gateway_filter.cpp
GATEWAY_tolvane_acorr = mex/gateway_acorr.cpp
GATEWAY_tolvane_iir = mex/gateway_iir.cpp
GATEWAY_tolvane_lpc = mex/gateway_lpc.cpp
GATEWAY_HEADERS = mex/gateway.h
#
# MFUNCTIONS lists the functions written in m-code: each is tolvane/<function>.m itself, which
# the builds copy beside the modules, with no module of its own.
MFUNCTIONS = tolvane_lambda tolvane_freqz tolvane_unwarp tolvane_warp tolvane_prony

# The folders of #include "..." paths: a binding's sources see the public headers alone, the
# kernel's its own as well.
PUBLIC_INCLUDES = include
KERNEL_INCLUDES = include kernel
# The public headers, and the kernel's own.
PUBLIC_HEADERS = include/tolvane/allpass.h include/tolvane/iir.h include/tolvane/levinson.h include/tolvane/lpc.h include/tolvane/memory.h include/tolvane/threads.h
KERNEL_HEADERS = kernel/fp_exact.h kernel/allpass_paths.h kernel/plan.h kernel/wavefront/compiler.h kernel/wavefront/outputs.h kernel/wavefront/lanes.h kernel/wavefront/sinks.h kernel/wavefront/recurrence.h kernel/wavefront/cascade.h kernel/iir_paths.h kernel/iir_lanes.h kernel/threads/pipeline.h kernel/threads/workers.h kernel/isa/portable/isa_scalar.h kernel/isa/sse2/isa_sse2.h kernel/isa/avx2/isa_avx2.h kernel/isa/avx512/isa_avx512.h kernel/isa/neon/isa_neon.h

# Three files per vector instruction set (its state-only and every-tap wavefronts, its filter,
# its correlation), so that a build compiles them at once; AVX2_SOURCES are compiled with AVX2
# enabled for those files alone, AVX512_SOURCES with AVX-512 (F and DQ), and the dispatcher
# picks a path when it runs.
KERNEL_SOURCES = kernel/allpass.cpp kernel/isa/portable/allpass_portable.cpp kernel/isa/sse2/allpass_sse2.cpp kernel/isa/sse2/allpass_sse2_filter.cpp kernel/isa/sse2/allpass_sse2_correlate.cpp kernel/isa/avx2/allpass_avx2.cpp kernel/isa/avx2/allpass_avx2_filter.cpp kernel/isa/avx2/allpass_avx2_correlate.cpp kernel/isa/neon/allpass_neon.cpp kernel/isa/neon/allpass_neon_filter.cpp kernel/isa/neon/allpass_neon_correlate.cpp kernel/isa/avx512/allpass_avx512.cpp kernel/isa/avx512/allpass_avx512_filter.cpp kernel/isa/avx512/allpass_avx512_correlate.cpp kernel/threads/pipeline.cpp kernel/threads/workers.cpp kernel/iir.cpp kernel/levinson.cpp kernel/lpc.cpp kernel/memory.cpp
SSE2_SOURCES = kernel/isa/sse2/allpass_sse2.cpp kernel/isa/sse2/allpass_sse2_filter.cpp kernel/isa/sse2/allpass_sse2_correlate.cpp
AVX2_SOURCES = kernel/isa/avx2/allpass_avx2.cpp kernel/isa/avx2/allpass_avx2_filter.cpp kernel/isa/avx2/allpass_avx2_correlate.cpp
AVX512_SOURCES = kernel/isa/avx512/allpass_avx512.cpp kernel/isa/avx512/allpass_avx512_filter.cpp kernel/isa/avx512/allpass_avx512_correlate.cpp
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

# One rounding per operation: no contraction into fused multiply-adds, no fast-math.
FP_FLAGS = -ffp-contract=off -fno-fast-math
FP_FLAGS_MSVC = /fp:precise
