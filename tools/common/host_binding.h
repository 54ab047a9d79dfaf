// SPDX-License-Identifier: BSD-2-Clause
// What the core's code needs of the firmware in a host tool: the pool, bound
// to the ordinary heap. The debug output needs no binding, since the core's
// EmitDebugMessage discards every message on the host as in the firmware,
// and the tools reach no other firmware service.
#pragma once

#include <cstddef>
#include <set>

#include "platform/uefi_services.h"

// While it lives, the driver-wide boot-services reference points at a table
// whose AllocatePool and FreePool use the heap; every other entry is null.
// One binding at a time.
class HostBinding {
 public:
  HostBinding();
  ~HostBinding();
  HostBinding(const HostBinding &) = delete;
  HostBinding &operator=(const HostBinding &) = delete;

  // Pool blocks allocated and not yet freed.
  size_t LiveBlocks() const { return Blocks.size(); }

 private:
  static EFI_STATUS EFIAPI AllocatePool(EFI_MEMORY_TYPE Type, UINTN Size, VOID **Buffer);
  static EFI_STATUS EFIAPI FreePool(VOID *Buffer);

  EFI_BOOT_SERVICES Boot{};
  std::set<VOID *> Blocks;
};
