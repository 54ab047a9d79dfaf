# SPDX-License-Identifier: BSD-2-Clause
# Host build: the host tools over the core, and with CFS_TESTS the core
# against the firmware simulator, tested with GoogleTest; CFS_SANITIZE puts
# both under AddressSanitizer and UndefinedBehaviorSanitizer. A packager
# builds the tools alone: -DCFS_TESTS=OFF -DCFS_BENCHMARKS=OFF needs neither
# GoogleTest nor Google Benchmark (the "release" preset).
option(CFS_TESTS "Build the host tests (GoogleTest)" ON)
option(CFS_BENCHMARKS "Build the benchmark programs (Google Benchmark, clang)" OFF)
option(CFS_SANITIZE "Build the host tools and tests with ASan and UBSan" OFF)

if(CFS_SANITIZE AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # g++ 12 does not fold the node table's compile-time checks under
  # -fsanitize=undefined; without sanitizers it builds tools and tests alike.
  message(FATAL_ERROR "The sanitized build (CFS_SANITIZE) takes clang: configure with -DCMAKE_CXX_COMPILER=clang++ "
                      "(the \"test\" preset), or -DCFS_SANITIZE=OFF for ${CMAKE_CXX_COMPILER_ID}")
endif()
if(CFS_SANITIZE)
  set(CFS_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${CFS_SANITIZERS})
  add_link_options(${CFS_SANITIZERS})
endif()

include(cmake/core_libraries.cmake)
if(CFS_TESTS)
  include(cmake/tests.cmake)
endif()
add_subdirectory(tools)
include(cmake/install.cmake)
if(CFS_BENCHMARKS)
  include(cmake/benchmarks.cmake)
endif()
