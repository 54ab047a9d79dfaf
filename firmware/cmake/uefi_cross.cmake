# SPDX-License-Identifier: BSD-2-Clause
# Cross build of the firmware images, shared by the toolchain files of each
# processor: clang compiles for the UEFI target CFS_UEFI_TARGET (PE/COFF, the
# calling convention UEFI takes on that processor) and lld-link links for
# CFS_UEFI_MACHINE. Code-generation flags live in firmware/CMakeLists.txt;
# this file only picks the tools and the link rule.
set(CMAKE_SYSTEM_NAME UEFI)

# Platform/UEFI.cmake next to this file tells CMake what a UEFI system is.
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})

set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET ${CFS_UEFI_TARGET})
set(CMAKE_C_COMPILER clang)
set(CMAKE_C_COMPILER_TARGET ${CFS_UEFI_TARGET})
find_program(CFS_LLD_LINK lld-link REQUIRED)

# There is no C library to link a test program against.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# Images are linked straight from their objects; each target adds its
# subsystem and entry point through LINK_OPTIONS. /Brepro stamps each image
# with a hash of its contents instead of the time, so that two builds of one
# tree are byte for byte the same.
set(CMAKE_CXX_LINK_EXECUTABLE
    "${CFS_LLD_LINK} /nologo /Brepro /machine:${CFS_UEFI_MACHINE} /nodefaultlib <LINK_FLAGS> <OBJECTS> /out:<TARGET> <LINK_LIBRARIES>")
set(CMAKE_C_LINK_EXECUTABLE ${CMAKE_CXX_LINK_EXECUTABLE})
