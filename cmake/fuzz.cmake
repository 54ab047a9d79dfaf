# Fuzz build: the core and the simulator instrumented for libFuzzer under
# AddressSanitizer and UndefinedBehaviorSanitizer, and one executable per
# target in fuzz/. Configure with -DCFS_FUZZ=ON (clang only), for example into
# build/fuzz; scripts/test.sh runs each target briefly, scripts/fuzz-long.sh
# for minutes.
set(CFS_WARNINGS -Wall -Wextra -Werror)
set(CFS_FUZZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_compile_options(${CFS_FUZZ_SANITIZERS} -fsanitize=fuzzer-no-link -g -O1)
add_link_options(${CFS_FUZZ_SANITIZERS})

add_library(capsule_core STATIC ${CORE_SOURCES})
target_include_directories(capsule_core PUBLIC ${CMAKE_SOURCE_DIR} PRIVATE ${CFS_GENERATED_DIR})
target_compile_options(capsule_core PRIVATE ${CFS_WARNINGS} -fno-exceptions -fno-rtti)

file(GLOB SIMULATOR_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/simulator/*.cpp)
add_library(firmware_simulator STATIC ${SIMULATOR_SOURCES})
target_include_directories(firmware_simulator PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(firmware_simulator PRIVATE ${CFS_WARNINGS})
target_link_libraries(firmware_simulator PUBLIC capsule_core)

file(GLOB FUZZ_TARGETS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*_fuzz.cpp)
foreach(Source ${FUZZ_TARGETS})
  get_filename_component(Target ${Source} NAME_WE)
  add_executable(${Target} ${Source})
  target_compile_options(${Target} PRIVATE ${CFS_WARNINGS})
  target_link_options(${Target} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${Target} PRIVATE firmware_simulator)
endforeach()
