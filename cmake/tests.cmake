# SPDX-License-Identifier: BSD-2-Clause
# The host tests: the core against the firmware simulator, the built tools
# through their command lines, the public headers, the guide's quotes, the
# core's layers.
find_package(GTest)
if(NOT GTest_FOUND)
  message(FATAL_ERROR "The host tests (CFS_TESTS) need GoogleTest: install libgtest-dev and libgmock-dev "
                      "(Debian), or configure with -DCFS_TESTS=OFF to build only the tools")
endif()
enable_testing()
include(GoogleTest)

file(GLOB_RECURSE TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*.cpp)
# The public header checks compile on their own, with nothing but the header.
list(FILTER TEST_SOURCES EXCLUDE REGEX "/tests/public_headers/")
list(FILTER TEST_SOURCES EXCLUDE REGEX "/tests/stand_ins/")  # linked only where named below
add_executable(host_tests ${TEST_SOURCES})
target_compile_options(host_tests PRIVATE ${CFS_WARNINGS})
target_link_libraries(host_tests PRIVATE firmware_simulator core_service GTest::gtest GTest::gtest_main)
# A test that hangs (a tool waiting on a FIFO, say) fails instead of stalling the run.
gtest_discover_tests(host_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
add_test(NAME public_headers_compile
         COMMAND ${CMAKE_SOURCE_DIR}/tests/public_headers/compile_test.sh ${CMAKE_SOURCE_DIR})
add_test(NAME guide_quotes COMMAND ${CMAKE_SOURCE_DIR}/tests/docs/guide_quotes_test.sh ${CMAKE_SOURCE_DIR})
# No core file includes a header above its layer (cmake/core_layers.cmake).
add_test(NAME layer_includes
         COMMAND ${CMAKE_COMMAND} -DCFS_ROOT=${CMAKE_SOURCE_DIR} -P ${CMAKE_SOURCE_DIR}/tests/layers/layer_includes_test.cmake)

# The memory tests once more with each answer the processor can give about
# fast strings, whatever this one reports, on this processor's string
# operations and on the portable loops that the AArch64 firmware takes.
set(StringForms portable)
if(CFS_PROCESSOR_UNITS STREQUAL x86)
  list(PREPEND StringForms x86)
endif()
foreach(Form IN LISTS StringForms)
  foreach(Answer IN ITEMS with without)
    set(Name ${Answer}_fast_strings)
    if(Form STREQUAL portable)
      set(Name portable_${Name})
    endif()
    set(Program memory_tests_${Name})
    add_executable(${Program} tests/support/memory_test.cpp support/memory.cpp support/fast_strings_${Form}.cpp
                              tests/stand_ins/fast_strings_report.cpp)
    target_compile_definitions(${Program} PRIVATE FAST_STRINGS_ANSWER=$<IF:$<STREQUAL:${Answer},with>,TRUE,FALSE>)
    target_include_directories(${Program} PRIVATE ${CMAKE_SOURCE_DIR})
    target_compile_options(${Program} PRIVATE ${CFS_WARNINGS})
    target_link_libraries(${Program} PRIVATE GTest::gtest GTest::gtest_main)
    gtest_discover_tests(${Program} TEST_PREFIX ${Name}. DISCOVERY_TIMEOUT 60)
  endforeach()
endforeach()
