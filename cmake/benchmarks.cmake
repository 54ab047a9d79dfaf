# SPDX-License-Identifier: BSD-2-Clause
# Google Benchmark programs of benchmarks/ (CFS_BENCHMARKS). The test build
# builds them too, so they keep compiling, and a smoke test runs each
# benchmark once; figures come only from a Release build without sanitizers
# (the "bench" preset, scripts/benchmark.sh).
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "The benchmarks (CFS_BENCHMARKS) compile the support routines as the firmware does, which "
                      "takes clang: configure with -DCMAKE_CXX_COMPILER=clang++, or -DCFS_BENCHMARKS=OFF")
endif()
find_package(benchmark)
if(NOT benchmark_FOUND)
  message(FATAL_ERROR "The benchmarks (CFS_BENCHMARKS) need Google Benchmark: install libbenchmark-dev (Debian), "
                      "or configure with -DCFS_BENCHMARKS=OFF")
endif()

execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-resource-dir
                OUTPUT_VARIABLE CFS_CLANG_RESOURCE_DIR OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)

# The support routines once more, compiled as the firmware compiles them but
# for the host target, so both builds of the same sources can be timed.
file(GLOB SUPPORT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/support/*.cpp)
list(FILTER SUPPORT_SOURCES EXCLUDE REGEX ${CFS_OTHER_PROCESSOR_UNITS})
add_library(support_firmware_codegen STATIC ${SUPPORT_SOURCES})
target_include_directories(support_firmware_codegen PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(support_firmware_codegen PRIVATE
  ${CFS_FIRMWARE_CODEGEN} -nostdlibinc -isystem ${CFS_CLANG_RESOURCE_DIR}/include
  ${CFS_WARNINGS} -Werror=global-constructors)

find_library(UUID_LIBRARY uuid)
if(NOT UUID_LIBRARY)
  message(FATAL_ERROR "The benchmarks (CFS_BENCHMARKS) time uuid_parse: install uuid-dev (Debian)")
endif()

function(cfs_benchmark NAME SOURCE)
  add_executable(${NAME} ${CMAKE_SOURCE_DIR}/benchmarks/${SOURCE})
  target_compile_options(${NAME} PRIVATE ${CFS_WARNINGS})
  target_link_libraries(${NAME} PRIVATE ${ARGN} benchmark::benchmark)
  # One pass of every benchmark, whose setup checks its results.
  add_test(NAME ${NAME}_smoke COMMAND ${NAME} --benchmark_min_time=0)
endfunction()

cfs_benchmark(bench_support support_bench.cpp capsule_core ${UUID_LIBRARY})
cfs_benchmark(bench_support_firmware_codegen support_bench.cpp support_firmware_codegen ${UUID_LIBRARY})
cfs_benchmark(bench_devpath devpath_bench.cpp firmware_simulator)
cfs_benchmark(bench_staging staging_bench.cpp firmware_simulator)
