# SPDX-License-Identifier: BSD-2-Clause
# The host tools for the arm64 Linux of uboot_rig/linux_test.sh: clang, as
# for the host, with the C++ library and startup files of Debian's cross
# compiler for arm64 (g++-aarch64-linux-gnu), linked statically so that the
# initramfs needs no library of its own for them.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET aarch64-linux-gnu)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -fuse-ld=lld")
# The cross compiler's libraries, and the unpacked Debian packages of that
# processor that make_linux.sh names (OpenSSL's among them).
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu ${CFS_LINUX_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CFS_LINUX_ROOT)
