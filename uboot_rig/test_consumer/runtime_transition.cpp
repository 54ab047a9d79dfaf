// SPDX-License-Identifier: BSD-2-Clause
#include "uboot_rig/test_consumer/runtime_transition.h"

#pragma GCC poison std

namespace {

// Room for the descriptors that the maps' own allocations may add.
constexpr UINTN SpareDescriptors = 8;

const EFI_MEMORY_DESCRIPTOR *DescriptorAt(const UINT8 *Descriptors, UINTN Offset) {
  return reinterpret_cast<const EFI_MEMORY_DESCRIPTOR *>(Descriptors + Offset);
}

bool Holds(const EFI_MEMORY_DESCRIPTOR &Descriptor, UINT64 Address) {
  return Address >= Descriptor.PhysicalStart && Address - Descriptor.PhysicalStart < Descriptor.NumberOfPages * PageSize;
}

bool IsRuntime(const EFI_MEMORY_DESCRIPTOR &Descriptor) { return (Descriptor.Attribute & EFI_MEMORY_RUNTIME) != 0; }

EFI_STATUS AllocateMaps(EFI_BOOT_SERVICES *Boot, MemoryMap &Map) {
  Map.Size = 0;
  EFI_STATUS Status = Boot->GetMemoryMap(&Map.Size, nullptr, &Map.Key, &Map.DescriptorSize, &Map.DescriptorVersion);
  if (Status != EFI_BUFFER_TOO_SMALL) return EFI_ERROR(Status) ? Status : EFI_DEVICE_ERROR;
  Map.Capacity = Map.Size + SpareDescriptors * Map.DescriptorSize;
  VOID *Buffer = nullptr;
  Status = Boot->AllocatePool(EfiLoaderData, Map.Capacity, &Buffer);
  if (EFI_ERROR(Status)) return Status;
  Map.Descriptors = static_cast<UINT8 *>(Buffer);
  Status = Boot->AllocatePool(EfiLoaderData, Map.Capacity, &Buffer);
  Map.Virtual = static_cast<UINT8 *>(Buffer);
  return Status;
}

EFI_STATUS TakeMap(EFI_BOOT_SERVICES *Boot, MemoryMap &Map) {
  Map.Size = Map.Capacity;
  return Boot->GetMemoryMap(&Map.Size, reinterpret_cast<EFI_MEMORY_DESCRIPTOR *>(Map.Descriptors), &Map.Key,
                            &Map.DescriptorSize, &Map.DescriptorVersion);
}

}  // namespace

EFI_STATUS ExitBootServicesWithMap(EFI_HANDLE ImageHandle, EFI_BOOT_SERVICES *Boot, MemoryMap &Map) {
  EFI_STATUS Status = AllocateMaps(Boot, Map);
  if (EFI_ERROR(Status)) return Status;
  Map.ExitAttempts = 0;
  do {
    // Nothing may be allocated or printed between taking the map and the exit.
    Status = TakeMap(Boot, Map);
    if (EFI_ERROR(Status)) return Status;
    ++Map.ExitAttempts;
    Status = Boot->ExitBootServices(ImageHandle, Map.Key);
  } while (Status == EFI_INVALID_PARAMETER && Map.ExitAttempts < 2);
  return Status;
}

const EFI_MEMORY_DESCRIPTOR *FindDescriptor(const MemoryMap &Map, UINT64 Address) {
  for (UINTN Offset = 0; Offset + Map.DescriptorSize <= Map.Size; Offset += Map.DescriptorSize) {
    const EFI_MEMORY_DESCRIPTOR *Descriptor = DescriptorAt(Map.Descriptors, Offset);
    if (Holds(*Descriptor, Address)) return Descriptor;
  }
  return nullptr;
}

UINTN CountRuntimeCodeRegions(const MemoryMap &Map) {
  UINTN Count = 0;
  for (UINTN Offset = 0; Offset + Map.DescriptorSize <= Map.Size; Offset += Map.DescriptorSize) {
    const EFI_MEMORY_DESCRIPTOR *Descriptor = DescriptorAt(Map.Descriptors, Offset);
    if (IsRuntime(*Descriptor) && Descriptor->Type == EfiRuntimeServicesCode) ++Count;
  }
  return Count;
}

EFI_STATUS SetIdentityAddressMap(EFI_RUNTIME_SERVICES *Runtime, MemoryMap &Map, UINT64 LeftOut) {
  Map.VirtualSize = 0;
  for (UINTN Offset = 0; Offset + Map.DescriptorSize <= Map.Size; Offset += Map.DescriptorSize) {
    const EFI_MEMORY_DESCRIPTOR *Descriptor = DescriptorAt(Map.Descriptors, Offset);
    if (!IsRuntime(*Descriptor) || (LeftOut != 0 && Holds(*Descriptor, LeftOut))) continue;
    UINT8 *Copy = Map.Virtual + Map.VirtualSize;
    for (UINTN Byte = 0; Byte < Map.DescriptorSize; ++Byte) Copy[Byte] = Map.Descriptors[Offset + Byte];
    reinterpret_cast<EFI_MEMORY_DESCRIPTOR *>(Copy)->VirtualStart = Descriptor->PhysicalStart;
    Map.VirtualSize += Map.DescriptorSize;
  }
  return Runtime->SetVirtualAddressMap(Map.VirtualSize, Map.DescriptorSize, Map.DescriptorVersion,
                                       reinterpret_cast<EFI_MEMORY_DESCRIPTOR *>(Map.Virtual));
}
