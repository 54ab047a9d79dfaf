# SPDX-License-Identifier: BSD-2-Clause
# The firmware images for AArch64 UEFI, whose calling convention is AAPCS64,
# as the Windows target's is.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CFS_UEFI_TARGET aarch64-unknown-windows)
set(CFS_UEFI_MACHINE arm64)
include(${CMAKE_CURRENT_LIST_DIR}/cmake/uefi_cross.cmake)
