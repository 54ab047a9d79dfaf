// SPDX-License-Identifier: BSD-2-Clause
// Power loss in the middle of a run. The power goes off after the n-th
// storage call, or in the middle of the n-th Write, of which only the first
// bytes reach the disk. Storage calls are the calls of the file-system
// protocols and of the variable services: only their effects outlive a
// reset, so a loss after any other call equals a loss after the storage call
// before it. Once the power is off every storage call fails with
// EFI_DEVICE_ERROR and changes nothing (handles are still released, as the
// simulator's own bookkeeping), until Reset() brings the power back.
#pragma once

#include "platform/uefi_types.h"

class PowerLoss {
 public:
  static PowerLoss *Active();

  // Test side. The Call-th storage call from now is the last to take effect;
  // 0 turns the power off before the next one.
  void CutAfter(UINTN Call);
  // The Write-th Write from now (1 is the next) stores at most Bytes of its
  // data, and the power goes off with it.
  void TearWrite(UINTN Write, UINTN Bytes);
  bool IsOff() const { return Off; }
  // Counted since the simulator was made or last reset: storage calls, failed
  // ones included, and the Writes that went ahead.
  UINTN StorageCalls() const { return Calls; }
  UINTN Writes() const { return WriteCount; }
  void Clear();

  // Used by the volumes and the variables. Counts a storage call: false when
  // the power is off, so that the call must fail without effect.
  bool BeginStorageCall();
  // The bytes that a Write going ahead stores out of Requested; when it is
  // the torn one the power is off once they are stored.
  UINTN WriteLimit(UINTN Requested);

 private:
  UINTN Calls = 0;
  UINTN WriteCount = 0;
  bool CutArmed = false;
  UINTN LastCall = 0;
  UINTN TornWrite = 0;  // 0: none
  UINTN TornBytes = 0;
  bool Off = false;
};
