// SPDX-License-Identifier: BSD-2-Clause
#include "simulator/power_loss.h"

#include "simulator/firmware_simulator.h"

PowerLoss *PowerLoss::Active() { return &FirmwareSimulator::Active()->Power(); }

void PowerLoss::CutAfter(UINTN Call) {
  CutArmed = true;
  // The mark is absolute: with 5 calls made, CutAfter(2) sets it to 7, so calls 6 and 7 go ahead
  // and the next one fails.
  LastCall = Calls + Call;
  if (Call == 0) Off = true;
}

void PowerLoss::TearWrite(UINTN Write, UINTN Bytes) {
  TornWrite = WriteCount + Write;
  TornBytes = Bytes;
}

void PowerLoss::Clear() { *this = PowerLoss(); }

bool PowerLoss::BeginStorageCall() {
  if (CutArmed && Calls >= LastCall) Off = true;
  if (Off) return false;
  ++Calls;
  return true;
}

UINTN PowerLoss::WriteLimit(UINTN Requested) {
  ++WriteCount;
  if (WriteCount != TornWrite) return Requested;
  Off = true;
  return TornBytes < Requested ? TornBytes : Requested;
}
