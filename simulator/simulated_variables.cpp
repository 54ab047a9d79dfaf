// SPDX-License-Identifier: BSD-2-Clause
#include "simulator/simulated_variables.h"

#include <cstring>

#include "simulator/firmware_simulator.h"

// Holds variables in a map keyed by name and GUID. GetVariable and SetVariable first check their
// arguments, then ask PowerLoss, then the fault plan, and touch the store only after that, so a
// call stopped on the way changes nothing in it. Put and Find go straight to the store, without
// the power or the fault plans.
SimulatedVariables *SimulatedVariables::Active() { return &FirmwareSimulator::Active()->Variables(); }

SimulatedVariables::Key SimulatedVariables::KeyOf(const std::u16string &Name, const EFI_GUID &Guid) {
  // The raw GUID bytes as a string give the key an ordering that std::map can use.
  return {Name, std::string(reinterpret_cast<const char *>(&Guid), sizeof(Guid))};
}

void SimulatedVariables::Put(const std::u16string &Name, const EFI_GUID &Guid, UINT32 Attributes,
                             std::vector<UINT8> Data) {
  Store[KeyOf(Name, Guid)] = Variable{Attributes, std::move(Data)};
}

const SimulatedVariables::Variable *SimulatedVariables::Find(const std::u16string &Name,
                                                             const EFI_GUID &Guid) const {
  auto Found = Store.find(KeyOf(Name, Guid));
  return Found == Store.end() ? nullptr : &Found->second;
}

void SimulatedVariables::KeepNonVolatile() {
  for (auto Entry = Store.begin(); Entry != Store.end();) {
    if ((Entry->second.Attributes & EFI_VARIABLE_NON_VOLATILE) != 0) {
      ++Entry;
    } else {
      // erase returns the next entry, so the loop must not advance here as well.
      Entry = Store.erase(Entry);
    }
  }
  GetPlan = FaultPlan();
  SetPlan = FaultPlan();
}

EFI_STATUS SimulatedVariables::GetVariable(CHAR16 *VariableName, EFI_GUID *VendorGuid, UINT32 *Attributes,
                                           UINTN *DataSize, VOID *Data) {
  if (VariableName == nullptr || VendorGuid == nullptr || DataSize == nullptr) return EFI_INVALID_PARAMETER;
  if (!PowerLoss::Active()->BeginStorageCall()) return EFI_DEVICE_ERROR;
  EFI_STATUS Fault = GetPlan.Next();
  if (Fault != EFI_SUCCESS) return Fault;
  const Variable *Found = Find(VariableName, *VendorGuid);
  if (Found == nullptr) return EFI_NOT_FOUND;
  if (Attributes != nullptr) *Attributes = Found->Attributes;
  // Attributes are already filled at this point. A caller passing size 0 for a 12-byte variable
  // gets EFI_BUFFER_TOO_SMALL and 12, and can then allocate and call again.
  if (*DataSize < Found->Data.size()) {
    *DataSize = Found->Data.size();
    return EFI_BUFFER_TOO_SMALL;
  }
  // Checked after the size, so a size query may pass a null Data.
  if (Data == nullptr) return EFI_INVALID_PARAMETER;
  if (!Found->Data.empty()) memcpy(Data, Found->Data.data(), Found->Data.size());
  *DataSize = Found->Data.size();
  return EFI_SUCCESS;
}

EFI_STATUS SimulatedVariables::SetVariable(CHAR16 *VariableName, EFI_GUID *VendorGuid, UINT32 Attributes,
                                           UINTN DataSize, VOID *Data) {
  if (VariableName == nullptr || VariableName[0] == 0 || VendorGuid == nullptr) return EFI_INVALID_PARAMETER;
  if (DataSize != 0 && Data == nullptr) return EFI_INVALID_PARAMETER;
  bool Runtime = (Attributes & EFI_VARIABLE_RUNTIME_ACCESS) != 0;
  // Runtime access without boot-service access is an invalid combination in UEFI.
  if (Runtime && (Attributes & EFI_VARIABLE_BOOTSERVICE_ACCESS) == 0) return EFI_INVALID_PARAMETER;
  if (!PowerLoss::Active()->BeginStorageCall()) return EFI_DEVICE_ERROR;
  EFI_STATUS Fault = SetPlan.Next();
  if (Fault != EFI_SUCCESS) return Fault;
  Key Name = KeyOf(VariableName, *VendorGuid);
  auto Found = Store.find(Name);
  // An existing variable keeps its attributes: a write or delete that names
  // others is refused, except a delete with attributes 0.
  if (Found != Store.end() && Attributes != 0 && Attributes != Found->second.Attributes) {
    return EFI_INVALID_PARAMETER;
  }
  // Either a zero size or zero attributes deletes; deleting an absent variable is an error.
  if (DataSize == 0 || Attributes == 0) {
    if (Found == Store.end()) return EFI_NOT_FOUND;
    Store.erase(Found);
    return EFI_SUCCESS;
  }
  const UINT8 *Bytes = static_cast<const UINT8 *>(Data);
  // Replaces the whole value: 3 bytes written over 10 leave 3.
  Store[Name] = Variable{Attributes, std::vector<UINT8>(Bytes, Bytes + DataSize)};
  return EFI_SUCCESS;
}
