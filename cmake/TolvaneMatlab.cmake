# MATLAB module through CMake's FindMatlab; skipped where MATLAB is not installed.
find_package(Matlab QUIET COMPONENTS MX_LIBRARY)
if(NOT Matlab_FOUND)
  message(STATUS "tolvane: MATLAB not found; the MATLAB module is skipped")
  return()
endif()

# R2018a: the interleaved complex API, which the gateway's real-only access works with.
matlab_add_mex(NAME tolvane_matlab MODULE SRC src/gateway.cpp OUTPUT_NAME tolvane
               LINK_TO tolvane_kernel R2018a)
target_compile_options(tolvane_matlab PRIVATE ${TOLVANE_FP_FLAGS})
set_target_properties(tolvane_matlab PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/matlab)
