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
cfs_layer_files(SUPPORT_SOURCES ${CMAKE_SOURCE_DIR} support)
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

cfs_benchmark(bench_support support_bench.cpp core_support ${UUID_LIBRARY})
cfs_benchmark(bench_support_firmware_codegen support_bench.cpp support_firmware_codegen ${UUID_LIBRARY})
cfs_benchmark(bench_devpath devpath_bench.cpp firmware_simulator)
cfs_benchmark(bench_staging staging_bench.cpp firmware_simulator core_service)

# The converter twice, each build a library of its own whose entry alone is
# visible: today's from the core's sources, and that of commit 4252aeb, the
# last before the node table, from git (unpacked into the build tree once).
# Both are compiled alike, each on its own copy of the core below it, and
# bench_devpath_baseline times them side by side. A clone without the commit
# (a shallow one) builds everything else.
set(BASELINE_COMMIT 4252aeb)
set(BASELINE_TREE ${CMAKE_BINARY_DIR}/converter-${BASELINE_COMMIT})
if(NOT EXISTS ${BASELINE_TREE}/devpath/device_path_text.cpp)
  execute_process(COMMAND git -C ${CMAKE_SOURCE_DIR} cat-file -e ${BASELINE_COMMIT}^{commit}
                  RESULT_VARIABLE BASELINE_MISSING OUTPUT_QUIET ERROR_QUIET)
  if(BASELINE_MISSING)
    message(STATUS "Commit ${BASELINE_COMMIT} is not in this clone: bench_devpath_baseline is not built")
    return()
  endif()
  file(MAKE_DIRECTORY ${BASELINE_TREE})
  execute_process(COMMAND git -C ${CMAKE_SOURCE_DIR} archive ${BASELINE_COMMIT} platform support devpath
                  COMMAND tar -x -C ${BASELINE_TREE}
                  COMMAND_ERROR_IS_FATAL ANY)
endif()
# The commit's tree keeps no list of its layers' files: it takes all of theirs.
file(GLOB BASELINE_SOURCES ${BASELINE_TREE}/platform/*.cpp ${BASELINE_TREE}/support/*.cpp
     ${BASELINE_TREE}/devpath/*.cpp)
cfs_layer_files(CONVERTER_SOURCES ${CMAKE_SOURCE_DIR} platform support devpath)

# HEADER declares the converter in the tree at ROOT.
function(cfs_converter_library NAME ROOT ENTRY HEADER)
  add_library(${NAME} SHARED ${ARGN} ${CMAKE_SOURCE_DIR}/benchmarks/converter_entry.cpp)
  target_include_directories(${NAME} PRIVATE ${ROOT})
  target_compile_definitions(${NAME} PRIVATE CONVERTER_ENTRY=${ENTRY} CONVERTER_HEADER="${HEADER}")
  target_compile_options(${NAME} PRIVATE ${CFS_WARNINGS} -fno-exceptions -fno-rtti)
  set_target_properties(${NAME} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

cfs_converter_library(converter_today ${CMAKE_SOURCE_DIR} ConvertWithToday devpath/text_to_device_path.h
                      ${CONVERTER_SOURCES})
cfs_converter_library(converter_${BASELINE_COMMIT} ${BASELINE_TREE} ConvertWith${BASELINE_COMMIT}
                      devpath/device_path_text.h ${BASELINE_SOURCES})
cfs_benchmark(bench_devpath_baseline devpath_baseline_bench.cpp converter_today converter_${BASELINE_COMMIT})
target_include_directories(bench_devpath_baseline PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(bench_devpath_baseline PRIVATE BASELINE_COMMIT="${BASELINE_COMMIT}"
                           BASELINE_ENTRY=ConvertWith${BASELINE_COMMIT})
