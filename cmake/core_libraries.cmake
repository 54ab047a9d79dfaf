# SPDX-License-Identifier: BSD-2-Clause
# The libraries both the host and the fuzz build make: the core's, one per
# layer (cmake/core_layers.cmake), under the host's compile options, and
# firmware_simulator, the host's stand-in for the firmware, for tests.
add_library(core_host_flags INTERFACE)
target_compile_options(core_host_flags INTERFACE ${CFS_WARNINGS} -fno-exceptions -fno-rtti)
cfs_core_libraries(STATIC core_host_flags)

file(GLOB SIMULATOR_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/simulator/*.cpp)
# Built only for what links it: the tests, the benchmarks, the fuzz targets.
add_library(firmware_simulator STATIC EXCLUDE_FROM_ALL ${SIMULATOR_SOURCES})
target_include_directories(firmware_simulator PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(firmware_simulator PRIVATE ${CFS_WARNINGS})
target_link_libraries(firmware_simulator PUBLIC core_devpath)
