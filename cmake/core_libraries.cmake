# SPDX-License-Identifier: BSD-2-Clause
# The libraries both the host and the fuzz build make, each under its own
# compile options: capsule_core, every source of the four core directories,
# and firmware_simulator, the host's stand-in for the firmware, for tests.
add_library(capsule_core STATIC ${CORE_SOURCES})
target_include_directories(capsule_core PUBLIC ${CMAKE_SOURCE_DIR} PRIVATE ${CFS_GENERATED_DIR})
target_compile_options(capsule_core PRIVATE ${CFS_WARNINGS} -fno-exceptions -fno-rtti)

file(GLOB SIMULATOR_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/simulator/*.cpp)
# Built only for what links it: the tests, the benchmarks, the fuzz targets.
add_library(firmware_simulator STATIC EXCLUDE_FROM_ALL ${SIMULATOR_SOURCES})
target_include_directories(firmware_simulator PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(firmware_simulator PRIVATE ${CFS_WARNINGS})
target_link_libraries(firmware_simulator PUBLIC capsule_core)
