# Every target computes in plain IEEE double: one rounding per operation, no contraction into
# fused multiply-add, no fast-math, so every build and every platform gives the same bits.
if(MSVC)
  set(TOLVANE_FP_FLAGS /fp:precise)
  set(TOLVANE_WARN_FLAGS /W4 /permissive-)
  set(TOLVANE_WERROR_FLAG /WX)
else()
  set(TOLVANE_FP_FLAGS -ffp-contract=off -fno-fast-math)
  set(TOLVANE_WARN_FLAGS -Wall -Wextra -Wpedantic -Wshadow)
  set(TOLVANE_WERROR_FLAG -Werror)
endif()

function(tolvane_strict target)
  target_compile_options(${target} PRIVATE ${TOLVANE_FP_FLAGS} ${TOLVANE_WARN_FLAGS})
  if(TOLVANE_WERROR)
    target_compile_options(${target} PRIVATE ${TOLVANE_WERROR_FLAG})
  endif()
endfunction()

# x86 gets an AVX2 path in one file of its own, built with AVX2 enabled there alone.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86|x86)$")
  set(TOLVANE_X86 ON)
  if(MSVC)
    set(TOLVANE_AVX2_FLAGS /arch:AVX2)
  else()
    set(TOLVANE_AVX2_FLAGS -mavx2)
  endif()
endif()
