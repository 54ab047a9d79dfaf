// SPDX-License-Identifier: BSD-2-Clause
#include "tools/common/host_binding.h"

#include <cstdlib>

#include "platform/firmware_tables.h"

namespace {

HostBinding *Active;

}  // namespace

HostBinding::HostBinding() {
  if (Active != nullptr) abort();
  Active = this;
  Boot.AllocatePool = AllocatePool;
  Boot.FreePool = FreePool;
  gBootServices = &Boot;
}

HostBinding::~HostBinding() {
  gBootServices = nullptr;
  Active = nullptr;
}

EFI_STATUS EFIAPI HostBinding::AllocatePool(EFI_MEMORY_TYPE, UINTN Size, VOID **Buffer) {
  // A block of its own even for 0 bytes, as the pool gives.
  VOID *Block = std::malloc(Size != 0 ? Size : 1);
  if (Block == nullptr) return EFI_OUT_OF_RESOURCES;
  Active->Blocks.insert(Block);
  *Buffer = Block;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI HostBinding::FreePool(VOID *Buffer) {
  // An unknown or already freed pointer is refused before it reaches the heap.
  if (Active->Blocks.erase(Buffer) == 0) return EFI_INVALID_PARAMETER;
  std::free(Buffer);
  return EFI_SUCCESS;
}
