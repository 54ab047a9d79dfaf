# SPDX-License-Identifier: BSD-2-Clause
# Platform settings compiled into the driver, empty or off as shipped, and
# the version it carries.
set(VOLUME_FILTER_PATH "" CACHE STRING
    "Text device path that restricts the capsule volume search (empty: every volume)")
set(CONNECT_LIST "" CACHE STRING
    "Devices to connect instead of everything: rows 'TEXT' or 'TEXT|recursive', separated by ';'")
option(DEBUG_TO_CONSOLE "Print the driver's debug messages on the firmware console during boot services" OFF)

include(${CMAKE_CURRENT_LIST_DIR}/settings_check.cmake)
cfs_check_build_settings()

function(cfs_ucs2_literal TEXT OUT)
  string(REPLACE "\\" "\\\\" TEXT "${TEXT}")
  string(REPLACE "\"" "\\\"" TEXT "${TEXT}")
  set(${OUT} "u\"${TEXT}\"" PARENT_SCOPE)
endfunction()

if(VOLUME_FILTER_PATH STREQUAL "")
  set(CFS_VOLUME_FILTER "nullptr")
else()
  cfs_ucs2_literal("${VOLUME_FILTER_PATH}" CFS_VOLUME_FILTER)
endif()

set(CFS_CONNECT_ROWS "")
foreach(ROW IN LISTS CONNECT_LIST)
  if(ROW MATCHES "^(.*)\\|recursive$")
    set(ROW_TEXT "${CMAKE_MATCH_1}")
    set(ROW_RECURSIVE TRUE)
  else()
    set(ROW_TEXT "${ROW}")
    set(ROW_RECURSIVE FALSE)
  endif()
  cfs_ucs2_literal("${ROW_TEXT}" ROW_LITERAL)
  string(APPEND CFS_CONNECT_ROWS "    {${ROW_LITERAL}, ${ROW_RECURSIVE}}, \\\n")
endforeach()

if(DEBUG_TO_CONSOLE)
  set(CFS_DEBUG_TO_CONSOLE TRUE)
else()
  set(CFS_DEBUG_TO_CONSOLE FALSE)
endif()

configure_file(${CMAKE_SOURCE_DIR}/cmake/build_settings.inc.in ${CMAKE_BINARY_DIR}/generated/build_settings.inc)
set(CFS_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
