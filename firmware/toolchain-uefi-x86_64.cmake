# SPDX-License-Identifier: BSD-2-Clause
# The firmware images for x86-64 UEFI: the Microsoft x64 calling convention.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CFS_UEFI_TARGET x86_64-unknown-windows)
set(CFS_UEFI_MACHINE x64)
include(${CMAKE_CURRENT_LIST_DIR}/cmake/uefi_cross.cmake)
