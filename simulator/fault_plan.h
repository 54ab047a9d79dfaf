// SPDX-License-Identifier: BSD-2-Clause
// Failures armed for chosen calls of one operation, counted from the moment
// they are armed, so a test can fail "the k-th Open from now".
#pragma once

#include <map>

#include "platform/uefi_types.h"

class FaultPlan {
 public:
  // The Call-th call from now (1 is the next one) fails with Status.
  void Arm(UINTN Call, EFI_STATUS Status) { Armed[Calls + Call] = Status; }

  // Counts one call. Returns the status it must fail with, or EFI_SUCCESS
  // when it is to go ahead.
  EFI_STATUS Next() {
    auto Found = Armed.find(++Calls);
    if (Found == Armed.end()) return EFI_SUCCESS;
    EFI_STATUS Status = Found->second;
    Armed.erase(Found);
    return Status;
  }

  // Calls counted so far, failed ones included.
  UINTN CallCount() const { return Calls; }

 private:
  std::map<UINTN, EFI_STATUS> Armed;
  UINTN Calls = 0;
};
