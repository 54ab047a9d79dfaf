# Fuzz build: the core and the simulator instrumented for libFuzzer under
# AddressSanitizer and UndefinedBehaviorSanitizer, and one executable per
# target in fuzz/. Configure with -DCFS_FUZZ=ON (clang only), for example into
# build/fuzz; scripts/test.sh runs each target briefly, scripts/fuzz-long.sh
# for minutes.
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
  target_link_libraries(${Target} PRIVATE firmware_simulator)
endforeach()
