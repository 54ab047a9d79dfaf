# SPDX-License-Identifier: BSD-2-Clause
# Reads every #include of the core's files and fails on one that goes up a
# layer or out of the core: a file includes only headers of its own layer or
# of a layer it uses (cmake/core_layers.cmake), the public headers of
# include/capsule_file_store/, the build-time settings the service is built
# with, and of the compiler's headers stdint.h, stddef.h and stdarg.h. Every
# file of the core folders must be in a layer, so that none is left out of
# the check or of the build.
# Usage: cmake -DCFS_ROOT=SOURCE_DIR -P tests/layers/layer_includes_test.cmake
cmake_minimum_required(VERSION 3.20)
include(${CFS_ROOT}/cmake/core_layers.cmake)

set(CompilerHeaders stdint.h stddef.h stdarg.h)
set(GeneratedHeaders build_settings.inc)  # cmake/build_settings.cmake, for service/build_settings.cpp
set(Faults)

foreach(Layer IN LISTS CFS_LAYERS)
  foreach(File IN LISTS CFS_LAYER_${Layer}_FILES)
    if(DEFINED LayerOf_${File})
      list(APPEND Faults "${File} is in two layers, ${LayerOf_${File}} and ${Layer}")
    endif()
    set(LayerOf_${File} ${Layer})
  endforeach()
endforeach()

foreach(Folder IN LISTS CFS_CORE_FOLDERS)
  file(GLOB Found RELATIVE ${CFS_ROOT} ${CFS_ROOT}/${Folder}/*)
  foreach(File IN LISTS Found)
    if(NOT DEFINED LayerOf_${File})
      list(APPEND Faults "${File} is in no layer of cmake/core_layers.cmake")
    endif()
  endforeach()
endforeach()

# The fault of one include of File, a file of Layer, or nothing.
function(cfs_include_fault File Layer Line Fault)
  set(${Fault} "" PARENT_SCOPE)
  if(Line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]*)>")
    if(NOT CMAKE_MATCH_1 IN_LIST CompilerHeaders)
      set(${Fault} "${File} includes <${CMAKE_MATCH_1}>, not a header of the compiler's that the core may take"
          PARENT_SCOPE)
    endif()
    return()
  endif()
  if(NOT Line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\"")
    set(${Fault} "${File} has an include that names no header: ${Line}" PARENT_SCOPE)
    return()
  endif()
  set(Header ${CMAKE_MATCH_1})
  if(Header MATCHES "^include/capsule_file_store/[^/]+\\.h$" OR Header IN_LIST GeneratedHeaders)
    return()
  endif()
  if(NOT DEFINED LayerOf_${Header})
    set(${Fault} "${File} includes ${Header}, which is in no layer" PARENT_SCOPE)
    return()
  endif()
  set(HeaderLayer ${LayerOf_${Header}})
  if(NOT HeaderLayer STREQUAL Layer AND NOT HeaderLayer IN_LIST CFS_LAYER_${Layer}_USES)
    list(JOIN CFS_LAYER_${Layer}_USES ", " Uses)
    if(Uses STREQUAL "")
      set(Uses "none")
    endif()
    set(${Fault} "${File} (${Layer}) includes ${Header} (${HeaderLayer}), a layer it may not use (${Layer} uses: ${Uses})"
        PARENT_SCOPE)
  endif()
endfunction()

set(Checked 0)
foreach(Layer IN LISTS CFS_LAYERS)
  foreach(File IN LISTS CFS_LAYER_${Layer}_FILES)
    if(NOT EXISTS ${CFS_ROOT}/${File})
      list(APPEND Faults "${File} of layer ${Layer} does not exist")
      continue()
    endif()
    file(STRINGS ${CFS_ROOT}/${File} Includes REGEX "^[ \t]*#[ \t]*include")
    foreach(Line IN LISTS Includes)
      math(EXPR Checked "${Checked} + 1")
      cfs_include_fault(${File} ${Layer} "${Line}" Fault)
      if(NOT Fault STREQUAL "")
        list(APPEND Faults "${Fault}")
      endif()
    endforeach()
  endforeach()
endforeach()

list(LENGTH Faults FaultCount)
if(FaultCount GREATER 0)
  list(JOIN Faults "\n  " Listed)
  message(FATAL_ERROR "Layers: ${FaultCount} faults in ${Checked} includes:\n  ${Listed}")
endif()
message(STATUS "Layers: ${Checked} includes of the core's files, none going up a layer")
