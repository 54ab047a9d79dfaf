# SPDX-License-Identifier: BSD-2-Clause
# A UEFI system: PE/COFF images with the .efi suffix, no shared libraries.
set(CMAKE_EXECUTABLE_SUFFIX ".efi")
set_property(GLOBAL PROPERTY TARGET_SUPPORTS_SHARED_LIBS FALSE)
