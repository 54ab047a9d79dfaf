// SPDX-License-Identifier: BSD-2-Clause
// The driver started on a simulated platform with one volume and the enabler
// protocol, for the fuzz targets that feed it files and variables.
#pragma once

#include <string>

#include "fuzz/fuzz_support.h"
#include "service/capsule_file_store.h"
#include "service/hand_off_variables.h"
#include "simulator/device_path_bytes.h"
#include "simulator/firmware_simulator.h"

// The name a capsule file gets at the simulator's start time, 12:00:00.
inline const std::u16string CapsuleFileName = u"\\BIOS_120000.cap";

struct ServiceHarness {
  ServiceHarness() : Volume(Sim.Volumes().Add(DevicePath({DevicePathNode(1, 1, {0, 2})}))) {}

  // Starts the driver and enables it.
  void Start() {
    Sim.Handles().AddProtocol(Sim.Handles().NewHandle(), EnablerProtocolGuid, &Enabler);
    FUZZ_CHECK(CapsuleFileStoreEntry(Sim.Handles().NewHandle(), Sim.SystemTable()) == EFI_SUCCESS);
    Store = &gCapsuleFileStore->Interface;
    FUZZ_CHECK(Request(RequestEnable) == EFI_SUCCESS);
  }
  EFI_STATUS Request(INT64 Code) { return Store->Request(Store, static_cast<INT32>(Code), 0, 0); }
  CapsuleFileStoreInstance &Instance() { return *InstanceFromInterface(Store); }
  void PutRecord(std::vector<UINT8> Bytes) {
    Sim.Variables().Put(HandOffRecordName, CapsuleVariableGuid, CapsuleVariableAttributes, std::move(Bytes));
  }
  const std::vector<UINT8> *Record() {
    const SimulatedVariables::Variable *Found = Sim.Variables().Find(HandOffRecordName, CapsuleVariableGuid);
    return Found == nullptr ? nullptr : &Found->Data;
  }

  FirmwareSimulator Sim;
  SimulatedVolume &Volume;
  CapsuleFileStoreProtocol *Store = nullptr;
  UINT8 Enabler = 0;
};

// A 160-byte hand-off record naming Name.
inline std::vector<UINT8> RecordNaming(const std::u16string &Name) {
  std::vector<UINT8> Record(sizeof(DiskCapsuleRecord), 0);
  for (size_t Index = 0; Index < Name.size() && Index < 63; ++Index) {
    Record[32 + 2 * Index] = static_cast<UINT8>(Name[Index]);
    Record[33 + 2 * Index] = static_cast<UINT8>(Name[Index] >> 8);
  }
  return Record;
}

inline UINT32 Uint32At(const UINT8 *Bytes) {
  UINT32 Value;
  memcpy(&Value, Bytes, sizeof(Value));
  return Value;
}
