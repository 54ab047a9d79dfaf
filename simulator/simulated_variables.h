// SPDX-License-Identifier: BSD-2-Clause
// The variable store. Non-volatile variables survive Reset(); the others do
// not. Names are compared exactly, as UCS-2 text.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/uefi_services.h"
#include "simulator/fault_plan.h"

class SimulatedVariables {
 public:
  struct Variable {
    UINT32 Attributes;
    std::vector<UINT8> Data;
  };

  static SimulatedVariables *Active();

  // Test side.
  void Put(const std::u16string &Name, const EFI_GUID &Guid, UINT32 Attributes, std::vector<UINT8> Data);
  const Variable *Find(const std::u16string &Name, const EFI_GUID &Guid) const;  // null when absent
  UINTN Count() const { return Store.size(); }
  FaultPlan &GetFaults() { return GetPlan; }
  FaultPlan &SetFaults() { return SetPlan; }
  // What a platform reset leaves: the non-volatile variables only.
  void KeepNonVolatile();

  // Runtime services.
  EFI_STATUS GetVariable(CHAR16 *VariableName, EFI_GUID *VendorGuid, UINT32 *Attributes, UINTN *DataSize,
                         VOID *Data);
  EFI_STATUS SetVariable(CHAR16 *VariableName, EFI_GUID *VendorGuid, UINT32 Attributes, UINTN DataSize,
                         VOID *Data);

 private:
  using Key = std::pair<std::u16string, std::string>;  // name, GUID bytes
  static Key KeyOf(const std::u16string &Name, const EFI_GUID &Guid);

  std::map<Key, Variable> Store;
  FaultPlan GetPlan;
  FaultPlan SetPlan;
};
