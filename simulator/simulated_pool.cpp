// SPDX-License-Identifier: BSD-2-Clause
#include "simulator/simulated_pool.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Backs pool allocations with host memory and tracks addresses in two places: Live for blocks in
// use and Freed for those given back, which lets Free tell a double free from a foreign one.
// Blocks still live at destruction are released here.
SimulatedPool::~SimulatedPool() { Clear(); }

void SimulatedPool::Clear() {
  for (auto &Entry : Live) free(Entry.first);
  Live.clear();
  Freed.clear();
  FaultLog.clear();
  FailCountdown = 0;
  Attempts = 0;
}

EFI_STATUS SimulatedPool::Allocate(EFI_MEMORY_TYPE Type, UINTN Size, VOID **Buffer) {
  if (BeforeAllocation) BeforeAllocation();
  ++Attempts;
  if (Buffer == nullptr) return EFI_INVALID_PARAMETER;
  // With FailCountdown 2 the first call lowers it to 1 and goes on, the second reaches 0 and
  // fails, and later calls are not affected.
  if (FailCountdown != 0 && --FailCountdown == 0) return EFI_OUT_OF_RESOURCES;
  if (Size == 0 && ZeroSize == ZeroSizeAnswer::Null) {
    *Buffer = nullptr;
    return EFI_SUCCESS;
  }
  // Exact-size host blocks let AddressSanitizer catch any access past the end.
  VOID *Memory = malloc(Size == 0 ? 1 : Size);
  if (Memory == nullptr) return EFI_OUT_OF_RESOURCES;
  memset(Memory, PoisonByte, Size == 0 ? 1 : Size);
  Live[Memory] = Block{Size, Type};
  // The host may hand out an address freed before, which is then live again.
  Freed.erase(Memory);
  *Buffer = Memory;
  return EFI_SUCCESS;
}

EFI_STATUS SimulatedPool::Free(VOID *Buffer) {
  auto Found = Live.find(Buffer);
  if (Found == Live.end()) {
    char Line[96];
    snprintf(Line, sizeof(Line), "%s free of %p", Freed.count(Buffer) ? "double" : "foreign", Buffer);
    FaultLog.push_back(Line);
    return EFI_INVALID_PARAMETER;
  }
  free(Buffer);
  Live.erase(Found);
  Freed.insert(Buffer);
  return EFI_SUCCESS;
}

UINTN SimulatedPool::LiveCount(EFI_MEMORY_TYPE Type) const {
  UINTN Count = 0;
  for (const auto &Entry : Live) Count += Entry.second.Type == Type;
  return Count;
}
