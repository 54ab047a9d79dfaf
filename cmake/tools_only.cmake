# The host tools alone, without the tests, the simulator's users and the
# benchmarks: for another Linux than the build machine's, such as the arm64
# Linux that firmware/linux_test.sh boots (its toolchain:
# firmware/linux/toolchain-linux-aarch64.cmake).
set(CFS_WARNINGS -Wall -Wextra -Werror)
include(cmake/core_libraries.cmake)
add_subdirectory(tools)
