/*
 * Leaves boot services and then registers an identity mapping for the runtime regions.
 * ExitBootServicesWithMap fills the caller's MemoryMap, which FindDescriptor and
 * SetIdentityAddressMap then read. The latter compacts the map in place, so look up non-runtime
 * memory before calling it. Entries are stepped by the firmware's DescriptorSize, which may exceed
 * the struct's size.
 */
#include "firmware/test_consumer/runtime_transition.h"

#pragma GCC poison std

namespace {

// Room for the descriptors that the map's own allocation may add.
constexpr UINTN SpareDescriptors = 8;

EFI_MEMORY_DESCRIPTOR *DescriptorAt(const MemoryMap &Map, UINTN Offset) {
  return reinterpret_cast<EFI_MEMORY_DESCRIPTOR *>(Map.Descriptors + Offset);
}

EFI_STATUS AllocateMap(EFI_BOOT_SERVICES *Boot, MemoryMap &Map) {
  Map.Size = 0;
  EFI_STATUS Status = Boot->GetMemoryMap(&Map.Size, nullptr, &Map.Key, &Map.DescriptorSize, &Map.DescriptorVersion);
  // Only a too-small answer carries the needed size, so even a success is turned into an error.
  if (Status != EFI_BUFFER_TOO_SMALL) return EFI_ERROR(Status) ? Status : EFI_DEVICE_ERROR;
  Map.Capacity = Map.Size + SpareDescriptors * Map.DescriptorSize;
  VOID *Buffer = nullptr;
  Status = Boot->AllocatePool(EfiLoaderData, Map.Capacity, &Buffer);
  Map.Descriptors = static_cast<UINT8 *>(Buffer);
  return Status;
}

EFI_STATUS TakeMap(EFI_BOOT_SERVICES *Boot, MemoryMap &Map) {
  Map.Size = Map.Capacity;
  return Boot->GetMemoryMap(&Map.Size, reinterpret_cast<EFI_MEMORY_DESCRIPTOR *>(Map.Descriptors), &Map.Key,
                            &Map.DescriptorSize, &Map.DescriptorVersion);
}

}  // namespace

EFI_STATUS ExitBootServicesWithMap(EFI_HANDLE ImageHandle, EFI_BOOT_SERVICES *Boot, MemoryMap &Map) {
  EFI_STATUS Status = AllocateMap(Boot, Map);
  if (EFI_ERROR(Status)) return Status;
  Map.ExitAttempts = 0;
  // A map changed since it was taken makes its key stale, and the exit returns
  // EFI_INVALID_PARAMETER. One retry takes a fresh map into the buffer already allocated.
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
  constexpr UINT64 PageSize = 4096;
  for (UINTN Offset = 0; Offset + Map.DescriptorSize <= Map.Size; Offset += Map.DescriptorSize) {
    const EFI_MEMORY_DESCRIPTOR *Descriptor = DescriptorAt(Map, Offset);
    // Comparing the distance from the start avoids overflow in computing an end address. One page
    // at 0x1000 matches 0x1000 through 0x1FFF.
    if (Address >= Descriptor->PhysicalStart && Address - Descriptor->PhysicalStart < Descriptor->NumberOfPages * PageSize) {
      return Descriptor;
    }
  }
  return nullptr;
}

EFI_STATUS SetIdentityAddressMap(EFI_RUNTIME_SERVICES *Runtime, MemoryMap &Map) {
  UINTN Kept = 0;
  for (UINTN Offset = 0; Offset + Map.DescriptorSize <= Map.Size; Offset += Map.DescriptorSize) {
    EFI_MEMORY_DESCRIPTOR *Descriptor = DescriptorAt(Map, Offset);
    if ((Descriptor->Attribute & EFI_MEMORY_RUNTIME) == 0) continue;
    Descriptor->VirtualStart = Descriptor->PhysicalStart;
    if (Kept != Offset) {
      UINT8 *From = Map.Descriptors + Offset;
      UINT8 *To = Map.Descriptors + Kept;
      // Kept never passes Offset, so the copy overwrites only entries already visited. If only the
      // second 48-byte entry is runtime, bytes 48 to 95 move to 0.
      for (UINTN Byte = 0; Byte < Map.DescriptorSize; ++Byte) To[Byte] = From[Byte];
    }
    Kept += Map.DescriptorSize;
  }
  Map.Size = Kept;
  return Runtime->SetVirtualAddressMap(Map.Size, Map.DescriptorSize, Map.DescriptorVersion,
                                       reinterpret_cast<EFI_MEMORY_DESCRIPTOR *>(Map.Descriptors));
}
