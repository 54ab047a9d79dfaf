// SPDX-License-Identifier: BSD-2-Clause
// The switch an operating system loader makes: the memory map, the end of
// boot services, and a virtual address map for the runtime regions.
#pragma once

#include "platform/uefi_services.h"

// The unit of a memory descriptor's NumberOfPages.
constexpr UINT64 PageSize = 4096;

struct MemoryMap {
  UINT8 *Descriptors;  // DescriptorSize bytes apart
  UINT8 *Virtual;      // the map handed to SetVirtualAddressMap, as much room
  UINTN Size;          // bytes of Descriptors in use
  UINTN VirtualSize;   // bytes of Virtual in use
  UINTN Capacity;      // bytes of each buffer
  UINTN Key;
  UINTN DescriptorSize;
  UINT32 DescriptorVersion;
  UINTN ExitAttempts;  // 2 when the first ExitBootServices found the map changed
};

// Takes the memory map into new pool buffers and ends boot services with its
// key; when the map changed in between (EFI_INVALID_PARAMETER), takes it again
// and retries once. Returns EFI_SUCCESS or the failing service's status.
EFI_STATUS ExitBootServicesWithMap(EFI_HANDLE ImageHandle, EFI_BOOT_SERVICES *Boot, MemoryMap &Map);

// The descriptor of the map that holds Address, or null.
const EFI_MEMORY_DESCRIPTOR *FindDescriptor(const MemoryMap &Map, UINT64 Address);

// Runtime regions of the map that hold code.
UINTN CountRuntimeCodeRegions(const MemoryMap &Map);

// Hands SetVirtualAddressMap the runtime descriptors, each mapped to its own
// physical address, leaving out the region that holds LeftOut (0: none).
// Returns the service's status.
EFI_STATUS SetIdentityAddressMap(EFI_RUNTIME_SERVICES *Runtime, MemoryMap &Map, UINT64 LeftOut);
