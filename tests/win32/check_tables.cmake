cmake_minimum_required(VERSION 3.20)
# A Win32 module's tables, as the toolchain's objdump reads them: named for its file (the
# def file's LIBRARY line), exactly one export, mexFunction, and every mx function its
# gateway calls imported from MATLAB.EXE, which exports them (host/win32/MATLAB.def);
# nothing else but system DLLs; and threads started by the module's own runtime.
# cmake -DOBJDUMP=... -DMODULE=<name>.dll -DHOST_DEF=MATLAB.def -DOBJECTS=<gateway objects> -P this
cmake_policy(SET CMP0057 NEW)
include(${CMAKE_CURRENT_LIST_DIR}/mx_lists.cmake)
execute_process(COMMAND ${OBJDUMP} -p ${MODULE} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${MODULE}")
endif()

get_filename_component(file ${MODULE} NAME)
if(NOT dump MATCHES "\nName[ \t]+[0-9a-fA-F]+ ([^\n]+)\n")
  message(FATAL_ERROR "${MODULE} has no export table")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL file)
  message(FATAL_ERROR "${file} calls itself ${CMAKE_MATCH_1} in its export table")
endif()

string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(([ \t]+\\[[^\n]*\n)*)" names "${dump}")
string(REGEX MATCHALL "\\][ \t]+[A-Za-z_@0-9]+" exports "${CMAKE_MATCH_1}")
list(TRANSFORM exports REPLACE "^\\][ \t]+" "")
message(STATUS "${file} exports: ${exports}")
if(NOT exports STREQUAL "mexFunction")
  message(FATAL_ERROR "the module must export mexFunction alone, undecorated; it exports: ${exports}")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" dlls "${dump}")
list(TRANSFORM dlls REPLACE "DLL Name: " "")
message(STATUS "imports from: ${dlls}")
set(system KERNEL32.dll msvcrt.dll USER32.dll ADVAPI32.dll)
foreach(dll IN LISTS dlls)
  if(NOT dll STREQUAL "MATLAB.EXE" AND NOT dll IN_LIST system)
    message(FATAL_ERROR "the module depends on ${dll}, which is neither MATLAB.EXE nor a system DLL")
  endif()
endforeach()
if(NOT "MATLAB.EXE" IN_LIST dlls)
  message(FATAL_ERROR "the module does not import from MATLAB.EXE")
endif()

# The worker threads come from the C++ runtime and winpthreads linked into the module: it
# starts them itself, through the C runtime's _beginthreadex (or KERNEL32's CreateThread),
# where a module built against libwinpthread-1.dll would have failed the list above.
if(NOT dump MATCHES "[ \t](_beginthreadex|CreateThread)\n")
  message(FATAL_ERROR "the module starts no thread of its own: no _beginthreadex or CreateThread among its imports")
endif()
message(STATUS "starts its threads with ${CMAKE_MATCH_1}")

# What comes from MATLAB.EXE: the names after its DLL Name line, up to the blank line.
string(REGEX MATCH "DLL Name: MATLAB.EXE[^\n]*\n(.*)" fromHost "${dump}")
string(REGEX REPLACE "\n[ \t]*\n.*" "\n" fromHost "${CMAKE_MATCH_1}")
string(REGEX MATCHALL "[ \t][A-Za-z_][A-Za-z0-9_]*\n" imported "${fromHost}")
list(TRANSFORM imported STRIP)
message(STATUS "imports from MATLAB.EXE: ${imported}")

# Each is one MATLAB.EXE exports.
tolvane_def_exports(${HOST_DEF} hostExports)
if(NOT hostExports)
  message(FATAL_ERROR "${HOST_DEF} exports nothing")
endif()
foreach(fn IN LISTS imported)
  if(NOT fn IN_LIST hostExports)
    message(FATAL_ERROR "${fn} is imported from MATLAB.EXE, which does not export it (${HOST_DEF})")
  endif()
endforeach()

# Every mx function the gateway's objects leave undefined comes from MATLAB.EXE, not from a
# copy linked into the module, and MATLAB.EXE exports it.
set(called "")
foreach(object IN LISTS OBJECTS)
  execute_process(COMMAND ${OBJDUMP} -t ${object} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${object}")
  endif()
  string(REGEX MATCHALL "\\(sec +0\\)[^\n]* _?m(x|ex)[A-Z][A-Za-z0-9_]*\n" undefined "${symbols}")
  foreach(line IN LISTS undefined)
    string(REGEX MATCH "_?(m(x|ex)[A-Z][A-Za-z0-9_]*)\n$" _ "${line}")
    list(APPEND called ${CMAKE_MATCH_1})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES called)
if(NOT called)
  message(FATAL_ERROR "the gateway objects (${OBJECTS}) call no mx function")
endif()
foreach(fn IN LISTS called)
  if(NOT fn IN_LIST hostExports)
    message(FATAL_ERROR "the gateway calls ${fn}, which MATLAB.EXE does not export (${HOST_DEF})")
  endif()
  if(NOT fn IN_LIST imported)
    message(FATAL_ERROR "the gateway calls ${fn}, which is not imported from MATLAB.EXE")
  endif()
endforeach()
list(LENGTH called n)
message(STATUS "all ${n} mx functions the gateway calls are imported from MATLAB.EXE")
