cmake_minimum_required(VERSION 3.20)
# Runs check_stack_alignment.cmake on small listings in objdump's form: one that keeps both
# kinds of register in realigned frames must pass, and each listing with a frame left
# unaligned must fail naming what was expected. cmake -DWORK=<scratch folder> -P this
include(${CMAKE_CURRENT_LIST_DIR}/../toolbox/expect_check.cmake)
set(check ${CMAKE_CURRENT_LIST_DIR}/check_stack_alignment.cmake)
file(MAKE_DIRECTORY ${WORK})
set(failures "")
set(tab "\t")

# Spills and reloads a ymm register in a frame realigned to 32 bytes and a zmm one in a frame
# realigned to 64, as GCC writes them for i686.
set(good "10000000 <_ymmKeeper>:
10000000:${tab}push   %ebp
10000001:${tab}and    $0xffffffe0,%esp
10000004:${tab}vmovupd %ymm1,0x20(%esp)
10000009:${tab}vmovupd 0x20(%esp),%ymm2

10000010 <_zmmKeeper>:
10000010:${tab}and    $0xffffffc0,%esp
10000013:${tab}vmovupd %zmm1,0x40(%esp,%eax,8)
10000018:${tab}vmovupd 0x40(%esp),%zmm2
")

# run(<name> <extra functions> <expected text, or "" for a pass> [<listing in place of good>])
function(run name extra expected)
  set(text "${good}${extra}")
  if(ARGC GREATER 3)
    set(text "${ARGV3}")
  endif()
  file(WRITE ${WORK}/${name}.txt "${text}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DDISASSEMBLY=${WORK}/${name}.txt -DMODULE=${name}
                          -P ${check}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \n]+" " " said "${out}${err}")
  tolvane_expect_check(${name} "${expected}" ${rc} "${said}")
endfunction()

run(unchanged "" "")
# A struct zeroed a piece at a time: a store that nothing reads back as a vector.
run(store_only "
10000020 <_zeroes>:
10000020:${tab}vmovdqu %ymm3,0x48(%esp)
" "")
run(reload_folded "
10000020 <_folds>:
10000020:${tab}vmovupd %ymm1,0x20(%esp)
10000025:${tab}vaddpd 0x20(%esp),%ymm2,%ymm3
" "1 of 2 functions keep ymm registers on the stack without realigning it to 32 bytes: _folds")
run(aligned_store "
10000020 <_aligned>:
10000020:${tab}vmovapd %ymm3,0x48(%ebp)
" "without realigning it to 32 bytes: _aligned")
run(masked_aligned_load "
10000020 <_masked>:
10000020:${tab}vmovapd 0x40(%esp),%zmm2{%k1}{z}
" "1 of 2 functions keep zmm registers on the stack without realigning it to 64 bytes: _masked")
run(zmm_in_32_byte_frame "
10000020 <_short>:
10000020:${tab}and    $0xffffffe0,%esp
10000023:${tab}vmovupd %zmm1,0x40(%esp){%k1}
10000028:${tab}vmovupd 0x40(%esp),%zmm2
" "without realigning it to 64 bytes: _short")
run(no_zmm "" "no function of no_zmm keeps a zmm register on the stack"
    "10000000 <_ymmKeeper>:
10000001:${tab}and    $0xffffffe0,%esp
10000004:${tab}vmovupd %ymm1,0x20(%esp)
10000009:${tab}vmovupd 0x20(%esp),%ymm2
")

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "the stack alignment check misses faults:\n  ${text}")
endif()
message(STATUS "stack alignment check: the good listing passes and every faulty one fails")
