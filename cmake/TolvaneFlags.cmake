# Every target computes in plain IEEE double: one rounding per operation, no contraction into
# fused multiply-add, no fast-math, so every build and every platform gives the same bits.
# src/build.mk holds those flags and the source lists for every build.
include(${CMAKE_CURRENT_LIST_DIR}/TolvaneBuildList.cmake)
tolvane_read_build_list(${PROJECT_SOURCE_DIR}/src/build.mk)
if(MSVC)
  set(TOLVANE_FP_FLAGS ${TOLVANE_BUILD_FP_FLAGS_MSVC})
  set(TOLVANE_WARN_FLAGS /W4 /permissive-)
  set(TOLVANE_WERROR_FLAG /WX)
else()
  set(TOLVANE_FP_FLAGS ${TOLVANE_BUILD_FP_FLAGS})
  set(TOLVANE_WARN_FLAGS -Wall -Wextra -Wpedantic -Wshadow)
  set(TOLVANE_WERROR_FLAG -Werror)
endif()

function(tolvane_strict target)
  target_compile_options(${target} PRIVATE ${TOLVANE_FP_FLAGS} ${TOLVANE_WARN_FLAGS})
  if(TOLVANE_WERROR)
    target_compile_options(${target} PRIVATE ${TOLVANE_WERROR_FLAG})
  endif()
endfunction()

# x86 gets an AVX2 path and an AVX-512 path, each in files of its own, built with its
# instruction set enabled there alone.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86|x86)$")
  set(TOLVANE_X86 ON)
  if(MSVC)
    set(TOLVANE_AVX2_FLAGS ${TOLVANE_BUILD_AVX2_FLAGS_MSVC})
    set(TOLVANE_AVX512_FLAGS ${TOLVANE_BUILD_AVX512_FLAGS_MSVC})
    set(TOLVANE_OMIT_FLAGS ${TOLVANE_BUILD_OMIT_FLAGS_MSVC})
  else()
    set(TOLVANE_AVX2_FLAGS ${TOLVANE_BUILD_AVX2_FLAGS})
    set(TOLVANE_AVX512_FLAGS ${TOLVANE_BUILD_AVX512_FLAGS})
    set(TOLVANE_OMIT_FLAGS ${TOLVANE_BUILD_OMIT_FLAGS})
  endif()
endif()

# tolvane_native_x86(<out>): the best x86 path this machine's CPU runs as the compiler sees it
# (src/build.mk's NATIVE_FLAGS): avx512, avx2 or sse2, or empty where the compiler does not say.
function(tolvane_native_x86 out)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${TOLVANE_BUILD_NATIVE_FLAGS} -dM -E -x c++
                          ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/native_probe.cpp
                  OUTPUT_VARIABLE macros ERROR_QUIET RESULT_VARIABLE status)
  set(best "")
  if(status EQUAL 0 AND macros MATCHES "__SSE2__")
    if(macros MATCHES "__AVX512F__" AND macros MATCHES "__AVX512DQ__")
      set(best avx512)
    elseif(macros MATCHES "__AVX2__")
      set(best avx2)
    else()
      set(best sse2)
    endif()
  endif()
  set(${out} ${best} PARENT_SCOPE)
endfunction()

# Sanitizer builds: every target after this point, the Octave module included.
option(TOLVANE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TOLVANE_FUZZ "Build the libFuzzer target (Clang; implies TOLVANE_SANITIZE)" OFF)
# Debug information comes from the build type: the presets take line tables only, which is
# all a sanitizer's report needs, since full debug information took several times as long
# to compile the wavefront's unrolled templates.
set(TOLVANE_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)
if(TOLVANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TOLVANE_FUZZ needs Clang (libFuzzer): configure with CXX=clang++")
  endif()
  set(TOLVANE_SANITIZE ON)
  list(APPEND TOLVANE_SANITIZE_FLAGS -fsanitize=fuzzer-no-link)
endif()
if(TOLVANE_SANITIZE)
  add_compile_options(${TOLVANE_SANITIZE_FLAGS})
  add_link_options(${TOLVANE_SANITIZE_FLAGS})
  # Build types without debug information still get line tables, for the reports.
  add_compile_options($<$<CONFIG:Release,MinSizeRel>:-g1>)
endif()
