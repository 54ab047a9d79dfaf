# SPDX-License-Identifier: BSD-2-Clause
# Checks VOLUME_FILTER_PATH and each CONNECT_LIST row when the build is
# configured: the driver would silently lose a node that does not convert,
# take a misspelt keyword as a file name, or read a field otherwise than
# written (hexadecimal without 0x as a decimal number, a GUID that does not
# read as zeros). The check is the devpath tool, built
# for the host by a nested build (tools/checker), since the firmware
# configuration's compiler makes no host programs.

function(cfs_build_settings_checker CHECKER)
  set(CHECKER_DIR ${CMAKE_BINARY_DIR}/settings-checker)
  set(CONFIGURE_ARGS -S ${CMAKE_SOURCE_DIR}/tools/checker -B ${CHECKER_DIR} -G ${CMAKE_GENERATOR}
                     -DCFS_VERSION=${PROJECT_VERSION})
  # A host configuration's compiler makes host programs; for a cross one the
  # nested build picks the host's own.
  if(NOT CMAKE_CROSSCOMPILING)
    list(APPEND CONFIGURE_ARGS -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=CMAKE_TOOLCHAIN_FILE
                          ${CMAKE_COMMAND} ${CONFIGURE_ARGS}
                  RESULT_VARIABLE RESULT OUTPUT_VARIABLE OUTPUT ERROR_VARIABLE OUTPUT)
  if(RESULT EQUAL 0)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${CHECKER_DIR}
                    RESULT_VARIABLE RESULT OUTPUT_VARIABLE OUTPUT ERROR_VARIABLE OUTPUT)
  endif()
  if(NOT RESULT EQUAL 0)
    message(FATAL_ERROR "The settings checker (tools/checker) did not build for the host:\n${OUTPUT}")
  endif()
  set(${CHECKER} ${CHECKER_DIR}/devpath PARENT_SCOPE)
endfunction()

# Fails the configure when TEXT does not convert completely, showing the text,
# the checker's messages and the nodes it converted to.
function(cfs_check_setting CHECKER SETTING TEXT)
  execute_process(COMMAND ${CHECKER} --strict --explain -- "${TEXT}"
                  RESULT_VARIABLE RESULT OUTPUT_VARIABLE NODES ERROR_VARIABLE MESSAGES)
  if(NOT RESULT EQUAL 0)
    if(NODES STREQUAL "")
      set(NODES "(no path)\n")
    endif()
    # Indented lines keep their own line breaks in CMake's messages.
    string(REGEX REPLACE "([^\n]*)\n" "  \\1\n" MESSAGES "${MESSAGES}")
    string(REGEX REPLACE "([^\n]*)\n" "  \\1\n" NODES "${NODES}")
    message(FATAL_ERROR "${SETTING} does not convert completely:\n  \"${TEXT}\"\n${MESSAGES}"
                        "It converts to:\n${NODES}")
  endif()
endfunction()

function(cfs_check_build_settings)
  if(VOLUME_FILTER_PATH STREQUAL "" AND CONNECT_LIST STREQUAL "")
    return()
  endif()
  cfs_build_settings_checker(CHECKER)
  if(NOT VOLUME_FILTER_PATH STREQUAL "")
    cfs_check_setting(${CHECKER} VOLUME_FILTER_PATH "${VOLUME_FILTER_PATH}")
  endif()
  set(ROW_NUMBER 0)
  foreach(ROW IN LISTS CONNECT_LIST)
    math(EXPR ROW_NUMBER "${ROW_NUMBER} + 1")
    string(REGEX REPLACE "\\|recursive$" "" ROW_TEXT "${ROW}")
    cfs_check_setting(${CHECKER} "CONNECT_LIST row ${ROW_NUMBER}" "${ROW_TEXT}")
  endforeach()
endfunction()
