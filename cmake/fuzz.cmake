# SPDX-License-Identifier: BSD-2-Clause
# Fuzz build: the core and the simulator instrumented for libFuzzer under
# AddressSanitizer and UndefinedBehaviorSanitizer, and one executable per
# target in fuzz/. Configure with the "fuzz" preset (-DCFS_FUZZ=ON, clang) into
# build/fuzz; scripts/test.sh runs each target briefly, scripts/fuzz-long.sh
# for minutes.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "The fuzz targets (CFS_FUZZ) use libFuzzer, which takes clang and libclang-rt-14-dev: "
                      "configure with -DCMAKE_CXX_COMPILER=clang++ (the \"fuzz\" preset)")
endif()
set(CFS_FUZZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_compile_options(${CFS_FUZZ_SANITIZERS} -fsanitize=fuzzer-no-link -g -O1)
add_link_options(${CFS_FUZZ_SANITIZERS})

include(cmake/core_libraries.cmake)

file(GLOB FUZZ_TARGETS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*_fuzz.cpp)
foreach(Source ${FUZZ_TARGETS})
  get_filename_component(Target ${Source} NAME_WE)
  add_executable(${Target} ${Source})
  target_compile_options(${Target} PRIVATE ${CFS_WARNINGS})
  target_link_options(${Target} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${Target} PRIVATE firmware_simulator core_service)
endforeach()
