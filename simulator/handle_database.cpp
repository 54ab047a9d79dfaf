// SPDX-License-Identifier: BSD-2-Clause
#include "simulator/handle_database.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "simulator/device_path_bytes.h"
#include "simulator/firmware_simulator.h"

HandleDatabase *HandleDatabase::Active() { return &FirmwareSimulator::Active()->Handles(); }

EFI_HANDLE HandleDatabase::NewHandle() {
  // The handle is the record's own address. Each record is allocated separately, so handles stay
  // valid when the vector grows.
  Records.push_back(std::make_unique<HandleRecord>());
  EFI_HANDLE Handle = Records.back().get();
  Order.push_back(Handle);
  return Handle;
}

void HandleDatabase::AddProtocol(EFI_HANDLE Handle, const EFI_GUID &Protocol, VOID *Interface) {
  HandleRecord *Found = Record(Handle);
  if (Found == nullptr) abort();  // a test added a protocol to a handle it never made
  Found->Protocols.push_back({Protocol, Interface});
}

// Handles in Front come first in the order given and the others keep their relative order: A B C D
// with Front {C, A} becomes C A B D. This decides which match a search meets first.
void HandleDatabase::Reorder(const std::vector<EFI_HANDLE> &Front) {
  std::vector<EFI_HANDLE> Rest;
  for (EFI_HANDLE Handle : Order) {
    if (std::find(Front.begin(), Front.end(), Handle) == Front.end()) Rest.push_back(Handle);
  }
  Order = Front;
  Order.insert(Order.end(), Rest.begin(), Rest.end());
}

std::vector<EFI_HANDLE> HandleDatabase::HandlesWith(const EFI_GUID &Protocol) const {
  std::vector<EFI_HANDLE> Found;
  for (EFI_HANDLE Handle : Order) {
    if (Find(Handle, Protocol) != nullptr) Found.push_back(Handle);
  }
  return Found;
}

// Null stands for an unknown handle, an absent protocol or one installed with a null interface;
// HandlesWith leaves out all three.
VOID *HandleDatabase::Find(EFI_HANDLE Handle, const EFI_GUID &Protocol) const {
  HandleRecord *Found = Record(Handle);
  if (Found == nullptr) return nullptr;
  for (const Installed &Entry : Found->Protocols) {
    if (SameGuid(Entry.Protocol, Protocol)) return Entry.Interface;
  }
  return nullptr;
}

bool HandleDatabase::Contains(EFI_HANDLE Handle) const { return Record(Handle) != nullptr; }

void HandleDatabase::Clear() {
  Order.clear();
  Records.clear();
  InstallPlan = FaultPlan();
  LocateHandleBufferPlan = FaultPlan();
  HandleProtocolPlan = FaultPlan();
  LocateProtocolPlan = FaultPlan();
}

HandleDatabase::HandleRecord *HandleDatabase::Record(EFI_HANDLE Handle) const {
  // Handles are compared by address and not dereferenced, so a null or made-up handle is simply
  // not found.
  for (const auto &Entry : Records) {
    if (Entry.get() == Handle) return Entry.get();
  }
  return nullptr;
}

EFI_STATUS HandleDatabase::InstallProtocolInterface(EFI_HANDLE *Handle, EFI_GUID *Protocol,
                                                    EFI_INTERFACE_TYPE InterfaceType, VOID *Interface) {
  if (Handle == nullptr || Protocol == nullptr || InterfaceType != EFI_NATIVE_INTERFACE) {
    return EFI_INVALID_PARAMETER;
  }
  if (*Handle != nullptr && !Contains(*Handle)) return EFI_INVALID_PARAMETER;
  if (*Handle != nullptr && Find(*Handle, *Protocol) != nullptr) return EFI_INVALID_PARAMETER;
  // Rejected arguments return before this and use up no count. The fault is taken before
  // NewHandle, so a failed install adds no handle and leaves *Handle as it was.
  EFI_STATUS Fault = InstallPlan.Next();
  if (Fault != EFI_SUCCESS) return Fault;
  if (*Handle == nullptr) *Handle = NewHandle();
  AddProtocol(*Handle, *Protocol, Interface);
  return EFI_SUCCESS;
}

EFI_STATUS HandleDatabase::HandleProtocol(EFI_HANDLE Handle, EFI_GUID *Protocol, VOID **Interface) {
  if (Protocol == nullptr || Interface == nullptr) return EFI_INVALID_PARAMETER;
  if (!Contains(Handle)) return EFI_INVALID_PARAMETER;
  EFI_STATUS Fault = HandleProtocolPlan.Next();
  if (Fault != EFI_SUCCESS) return Fault;
  *Interface = Find(Handle, *Protocol);
  return *Interface == nullptr ? EFI_UNSUPPORTED : EFI_SUCCESS;
}

EFI_STATUS HandleDatabase::LocateProtocol(EFI_GUID *Protocol, VOID *, VOID **Interface) {
  if (Protocol == nullptr || Interface == nullptr) return EFI_INVALID_PARAMETER;
  std::vector<EFI_HANDLE> Found = HandlesWith(*Protocol);
  EFI_STATUS Fault = LocateProtocolPlan.Next();
  EFI_STATUS Status = EFI_NOT_FOUND;
  *Interface = nullptr;
  // An armed fault wins over an installed protocol; either way the call is recorded below with the
  // status the driver got.
  if (Fault != EFI_SUCCESS) {
    Status = Fault;
  } else if (!Found.empty()) {
    *Interface = Find(Found.front(), *Protocol);
    Status = EFI_SUCCESS;
  }
  ServiceCall Call(Service::LocateProtocol);
  Call.Protocol = *Protocol;
  Call.Result = Status;
  Calls.Add(Call);
  return Status;
}

EFI_STATUS HandleDatabase::LocateHandleBuffer(EFI_LOCATE_SEARCH_TYPE SearchType, EFI_GUID *Protocol, VOID *,
                                              UINTN *NoHandles, EFI_HANDLE **Buffer) {
  if (NoHandles == nullptr || Buffer == nullptr) return EFI_INVALID_PARAMETER;
  std::vector<EFI_HANDLE> Found;
  if (SearchType == AllHandles) {
    Found = Order;
  } else if (SearchType == ByProtocol && Protocol != nullptr) {
    Found = HandlesWith(*Protocol);
  } else {
    return EFI_INVALID_PARAMETER;  // registration searches are not simulated
  }
  // Counted before the empty check, so a search that finds nothing still uses up an armed fault.
  EFI_STATUS Fault = LocateHandleBufferPlan.Next();
  if (Fault != EFI_SUCCESS) return Fault;
  if (Found.empty()) return EFI_NOT_FOUND;
  VOID *Memory = nullptr;
  EFI_STATUS Status = Pool.Allocate(EfiBootServicesData, Found.size() * sizeof(EFI_HANDLE), &Memory);
  if (EFI_ERROR(Status)) return EFI_OUT_OF_RESOURCES;
  memcpy(Memory, Found.data(), Found.size() * sizeof(EFI_HANDLE));
  *NoHandles = Found.size();
  *Buffer = static_cast<EFI_HANDLE *>(Memory);
  return EFI_SUCCESS;
}

namespace {

// Bytes of Path matched by Prefix, node by node up to Prefix's end node; -1
// when Prefix is not a prefix of Path.
INTN MatchedLength(const EFI_DEVICE_PATH_PROTOCOL *Prefix, const EFI_DEVICE_PATH_PROTOCOL *Path) {
  const UINT8 *P = reinterpret_cast<const UINT8 *>(Prefix);
  const UINT8 *Q = reinterpret_cast<const UINT8 *>(Path);
  INTN Matched = 0;
  for (;;) {
    const auto *PrefixNode = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(P);
    const auto *PathNode = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(Q);
    // Testing the prefix first lets a prefix equal to the whole path match. A prefix of a 12-byte
    // and a 6-byte node returns 18 when Path starts with the same two nodes.
    if (IsEndNode(PrefixNode)) return Matched;
    UINT16 Length = NodeLength(PrefixNode);
    if (Length < sizeof(EFI_DEVICE_PATH_PROTOCOL) || IsEndNode(PathNode)) return -1;
    // Lengths are compared first, so memcmp does not run past the current node of Path.
    if (NodeLength(PathNode) != Length || memcmp(P, Q, Length) != 0) return -1;
    Matched += Length;
    P += Length;
    Q += Length;
  }
}

}  // namespace

EFI_STATUS HandleDatabase::LocateDevicePath(EFI_GUID *Protocol, EFI_DEVICE_PATH_PROTOCOL **DevicePath,
                                            EFI_HANDLE *Device) {
  if (Protocol == nullptr || DevicePath == nullptr || *DevicePath == nullptr || Device == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  EFI_HANDLE Best = nullptr;
  // Starting below zero lets a handle whose path is only an end node match with length 0, while a
  // mismatch (-1) is never chosen.
  INTN BestLength = -1;
  for (EFI_HANDLE Handle : HandlesWith(*Protocol)) {
    auto *HandlePath = static_cast<EFI_DEVICE_PATH_PROTOCOL *>(Find(Handle, EfiDevicePathProtocolGuid));
    if (HandlePath == nullptr) continue;
    INTN Length = MatchedLength(HandlePath, *DevicePath);
    // The comparison is strict, so among equally long matches the first handle in Order stays.
    if (Length > BestLength) {
      Best = Handle;
      BestLength = Length;
    }
  }
  // Both outputs are written only on success. *DevicePath then points into the caller's own path
  // at the first unmatched node, which is the end node when everything matched.
  if (Best == nullptr) return EFI_NOT_FOUND;
  *Device = Best;
  *DevicePath = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(reinterpret_cast<UINT8 *>(*DevicePath) + BestLength);
  return EFI_SUCCESS;
}
