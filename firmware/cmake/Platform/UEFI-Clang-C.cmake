# SPDX-License-Identifier: BSD-2-Clause
# clang with its GNU-style command line for a UEFI target, as for C++
# (UEFI-Clang-CXX.cmake); the C consumer is built this way.
set(CMAKE_C_COMPILE_OPTIONS_TARGET "--target=")
set(CMAKE_INCLUDE_SYSTEM_FLAG_C "-isystem ")
set(CMAKE_DEPFILE_FLAGS_C "-MD -MT <DEP_TARGET> -MF <DEP_FILE>")
set(CMAKE_C_DEPFILE_FORMAT gcc)
