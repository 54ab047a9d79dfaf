# SPDX-License-Identifier: BSD-2-Clause
# clang++ with its GNU-style command line for a UEFI target. CMake's Clang
# module leaves these to its Windows platform files whenever the target is a
# Windows one, so a UEFI system must name them itself.
set(CMAKE_CXX_COMPILE_OPTIONS_TARGET "--target=")
set(CMAKE_INCLUDE_SYSTEM_FLAG_CXX "-isystem ")
set(CMAKE_DEPFILE_FLAGS_CXX "-MD -MT <DEP_TARGET> -MF <DEP_FILE>")
set(CMAKE_CXX_DEPFILE_FORMAT gcc)
