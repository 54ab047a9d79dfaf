// SPDX-License-Identifier: BSD-2-Clause
// The calls a test checks by their sequence: protocol look-ups and the
// services that bring devices up, in the order the driver made them.
#pragma once

#include <vector>

#include "platform/uefi_services.h"

enum class Service { LocateProtocol, ConnectController, Dispatch, Stall };

struct ServiceCall {
  explicit ServiceCall(Service Called) : Called(Called) {}

  Service Called;
  EFI_STATUS Result = EFI_SUCCESS;
  EFI_GUID Protocol{};                  // LocateProtocol
  EFI_HANDLE Controller = nullptr;      // ConnectController
  EFI_HANDLE *DriverImageHandle = nullptr;
  bool HasRemainingPath = false;        // false: the remaining path was null
  std::vector<UINT8> RemainingPath;     // up to and including its end node
  BOOLEAN Recursive = FALSE;
  UINTN Microseconds = 0;               // Stall
};

class CallRecords {
 public:
  void Add(ServiceCall Call) { Log.push_back(std::move(Call)); }
  void Clear() { Log.clear(); }

  const std::vector<ServiceCall> &All() const { return Log; }
  std::vector<ServiceCall> Of(Service Called) const {
    std::vector<ServiceCall> Calls;
    for (const auto &Call : Log) {
      if (Call.Called == Called) Calls.push_back(Call);
    }
    return Calls;
  }

 private:
  std::vector<ServiceCall> Log;
};
