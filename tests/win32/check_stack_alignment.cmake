cmake_minimum_required(VERSION 3.20)
# A 32-bit Windows thread's stack is aligned to 4 bytes (16 at best), and a 32-byte AVX value
# kept in a stack slot needs 32, a 64-byte AVX-512 one 64. GCC for i686 realigns the stack in
# the prologue of every function that keeps one (and $0xffffffe0,%esp or $0xffffffc0,%esp);
# 64-bit GCC for Windows cannot (GCC bug 54412), which is why pkg/Makefile leaves AVX2 and
# AVX-512 out there. This holds the 32-bit module to it: every function that keeps a ymm
# register in a slot at an %esp or %ebp address realigns its stack to 32 bytes or more, every
# one that keeps a zmm register there to 64 or more, and at least one function of each kind
# does, so the check cannot pass empty. Debian's MinGW-w64 GCC writes every such move as an
# unaligned one (Debian bug 939559), another compiler need not, so a function counts as
# keeping a register there where it stores or loads one with an aligned move (vmovapd, vmovaps,
# vmovdqa, masked or not), or both stores one and reads one back with any instruction: a store
# alone is a plain struct written a piece at a time (GCC's AVX-512 code zeroes 32 bytes so),
# which asks no alignment.
# cmake -DOBJDUMP=... -DMODULE=... -DOUT=<folder for the disassembly> -P this
# cmake -DDISASSEMBLY=<objdump -d's text> -DMODULE=<its name> -P this   (for the check's tests)
if(DISASSEMBLY)
  set(listing ${DISASSEMBLY})
else()
  set(listing ${OUT}/disassembly.txt)
  execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${MODULE}
                  OUTPUT_FILE ${listing} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "objdump -d failed on ${MODULE}")
  endif()
endif()
set(label "^[0-9a-f]+ <([^>]+)>:$")
# A stack operand, then any masks or broadcast after it ({%k1}, {z}, {1to8}).
set(slot "[^(, \t]*\\(%e[sb]p[^)]*\\)([{][^}]*[}])*")
set(realign32 "[ \t]and[ \t]+\\$0xf+([ec8]0+|00+),%esp$")
set(realign64 "[ \t]and[ \t]+\\$0xf+([c8]0+|00+),%esp$")
set(aligned "[ \t]vmov(apd|aps|dqa)(32|64)?[ \t]")
file(STRINGS ${listing} lines
     REGEX "(${label})|(%[yz]mm[0-9]+.*\\(%e[sb]p)|(\\(%e[sb]p.*%[yz]mm[0-9]+)|(${realign32})")

# Each list names a function once, as it comes: the lines come function by function.
set(function "")
foreach(list ymmStoring ymmLoading ymmAligned zmmStoring zmmLoading zmmAligned realigning32
             realigning64)
  set(${list} "")
  set(last_${list} "")
endforeach()
macro(note list)
  if(NOT last_${list} STREQUAL function)
    list(APPEND ${list} "${function}")
    set(last_${list} "${function}")
  endif()
endmacro()
foreach(line IN LISTS lines)
  if(line MATCHES "${label}")
    # A function's cold part shares its frame.
    string(REGEX REPLACE "\\.cold(\\.[0-9]+)?$" "" function "${CMAKE_MATCH_1}")
  elseif(line MATCHES "${realign32}")
    note(realigning32)
    if(line MATCHES "${realign64}")
      note(realigning64)
    endif()
  else()
    # A store has the slot last; a load reads it into, or with, a register after it, as a
    # reload folded into arithmetic does (vaddpd 0x40(%esp),%zmm1,%zmm0).
    foreach(register ymm zmm)
      if(line MATCHES "%${register}[0-9]+([{][^}]*[}])*,${slot}$")
        note(${register}Storing)
      elseif(line MATCHES "${slot},(.*,)?%${register}[0-9]+")
        note(${register}Loading)
      else()
        continue()
      endif()
      if(line MATCHES "${aligned}")
        note(${register}Aligned)
      endif()
    endforeach()
  endif()
endforeach()
foreach(list ymmStoring ymmLoading ymmAligned zmmStoring zmmLoading zmmAligned realigning32
             realigning64)
  list(REMOVE_DUPLICATES ${list})
endforeach()

# check(<register> <bytes> <path>): every function keeping that register in a stack slot
# realigns to <bytes>.
function(check register bytes path)
  set(keeping ${${register}Aligned})
  foreach(fn IN LISTS ${register}Storing)
    if(fn IN_LIST ${register}Loading)
      list(APPEND keeping "${fn}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES keeping)
  list(LENGTH keeping n)
  if(n EQUAL 0)
    message(FATAL_ERROR "no function of ${MODULE} keeps a ${register} register on the stack: is the ${path} path still built?")
  endif()
  set(unaligned "")
  foreach(fn IN LISTS keeping)
    if(NOT fn IN_LIST realigning${bytes})
      list(APPEND unaligned "${fn}")
    endif()
  endforeach()
  if(unaligned)
    list(LENGTH unaligned u)
    list(JOIN unaligned "\n  " text)
    message(FATAL_ERROR "${u} of ${n} functions keep ${register} registers on the stack without realigning it to ${bytes} bytes:\n  ${text}")
  endif()
  list(LENGTH ${register}Storing stores)
  set(checked "${n} functions that keep ${register} registers on the stack realign it to ${bytes} bytes or more (${stores} store one there)" PARENT_SCOPE)
endfunction()

check(ymm 32 AVX2)
set(ymmChecked "${checked}")
check(zmm 64 AVX-512)
message(STATUS "all ${ymmChecked}; all ${checked}")
