// SPDX-License-Identifier: BSD-2-Clause
// The simulator's pool: records each allocation's memory type, poisons new
// memory, catches double and foreign frees, reports leaks and can fail the
// k-th allocation.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/uefi_types.h"

class SimulatedPool {
 public:
  static constexpr UINT8 PoisonByte = 0xAF;

  struct Block {
    UINTN Size;
    EFI_MEMORY_TYPE Type;
  };

  SimulatedPool() = default;
  SimulatedPool(const SimulatedPool &) = delete;
  SimulatedPool &operator=(const SimulatedPool &) = delete;
  ~SimulatedPool();

  EFI_STATUS Allocate(EFI_MEMORY_TYPE Type, UINTN Size, VOID **Buffer);
  EFI_STATUS Free(VOID *Buffer);

  // Makes the Count-th allocation from now fail (1 is the next one); 0 disarms.
  void FailAllocation(UINTN Count) { FailCountdown = Count; }
  // Allocations attempted so far, failed ones included: the range of a sweep.
  UINTN AllocationAttempts() const { return Attempts; }

  // What an allocation of 0 bytes gives: a block of its own (the default), or
  // EFI_SUCCESS with a null pointer, as some firmware answers. The choice is
  // the firmware's and outlasts Clear().
  enum class ZeroSizeAnswer { Block, Null };
  void AnswerZeroSize(ZeroSizeAnswer Answer) { ZeroSize = Answer; }

  // Runs Watcher before every allocation attempt, so that a test can note
  // what the driver holds just before it may replace it. Outlasts Clear().
  void WatchAllocations(std::function<void()> Watcher) { BeforeAllocation = std::move(Watcher); }

  const std::map<VOID *, Block> &LiveBlocks() const { return Live; }
  UINTN LiveCount(EFI_MEMORY_TYPE Type) const;
  // Errors seen so far (double or foreign frees), one line each.
  const std::vector<std::string> &Faults() const { return FaultLog; }
  // Releases every block and forgets all records, as a platform reset does.
  void Clear();

 private:
  std::map<VOID *, Block> Live;
  std::set<VOID *> Freed;
  std::vector<std::string> FaultLog;
  UINTN FailCountdown = 0;
  UINTN Attempts = 0;
  ZeroSizeAnswer ZeroSize = ZeroSizeAnswer::Block;
  std::function<void()> BeforeAllocation;
};
