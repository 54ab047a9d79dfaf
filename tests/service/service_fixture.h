// SPDX-License-Identifier: BSD-2-Clause
// A simulated platform with the capsule file store driver on it: volumes,
// the enabler protocol, the driver started through its entry point, and
// helpers that read what the service left on the disks and in the variables.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "service/capsule_file_store.h"
#include "service/hand_off_variables.h"
#include "simulator/firmware_simulator.h"

using Bytes = std::vector<UINT8>;

// Device path nodes as the firmware would report them.
Bytes PciRootNode(UINT32 Uid = 0);                       // ACPI PNP0A03
Bytes PciNode(UINT8 Device, UINT8 Function = 0);         // Pci(Device,Function)
Bytes HardDriveNode(UINT32 Partition);                   // HD(Partition,MBR,0x1234,0x800,0x1000)
// PciRoot(0)/Pci(Device,0)/HD(Partition,...) and its end node.
Bytes DiskVolumePath(UINT8 Device, UINT32 Partition = 1);

// A capsule of Size bytes (at least its header): a GUID built from Seed, then
// HeaderSize 28, Flags 0, CapsuleImageSize Size, then bytes counting from Seed.
Bytes MakeCapsule(UINT32 Size, UINT8 Seed);
// A combined capsule header: "LSPC", Version, Count, ten zero bytes.
Bytes CombinedHeader(UINT8 Count, UINT8 Version = 1);
// The parts one after another.
Bytes Join(std::initializer_list<Bytes> Parts);
// The bytes of a UCS-2 text and its NUL.
Bytes TextBytes(const std::u16string &Text);
// A DiskCapsuleRecord image: 160 bytes, ImageSize and the name with its NUL.
Bytes MakeRecord(const std::u16string &Name, UINT32 ImageSize);
// Little-endian UINT32 at Offset of Data.
UINT32 Uint32At(const UINT8 *Data, UINTN Offset);

EFI_STATUS ListCapsules(CapsuleFileStoreProtocol *Store, std::vector<EFI_CAPSULE_HEADER *> &List, UINTN *Count);

// On destruction it checks what every service test must leave: no fault
// recorded by the simulator, no open file but the capsule file the service
// keeps, and no pool block but those the service keeps by design.
class ServiceFixture {
 public:
  ServiceFixture();
  ~ServiceFixture();
  ServiceFixture(const ServiceFixture &) = delete;
  ServiceFixture &operator=(const ServiceFixture &) = delete;

  FirmwareSimulator Sim;
  CapsuleFileStoreProtocol *Store = nullptr;

  SimulatedVolume &AddVolume(UINT8 Device, UINT32 Partition = 1) {
    return Sim.Volumes().Add(DiskVolumePath(Device, Partition));
  }
  void InstallEnabler();
  // Runs CapsuleFileStoreEntry, with the driver's table references cleared
  // first, and finds the protocol as a consumer would.
  EFI_STATUS StartDriver();
  // Enabler, driver, RequestEnable.
  void StartEnabled();
  CapsuleFileStoreInstance &Instance() const { return *InstanceFromInterface(Store); }
  EFI_STATUS Request(INT64 Code) { return Store->Request(Store, static_cast<INT32>(Code), 0, 0); }
  // A platform reset: the driver is gone until it is started again. What
  // the boot left is checked first, since the reset clears it.
  void ResetPlatform();

  EFI_STATUS Save(const std::vector<Bytes> &Capsules);
  // LoadCapsules with room for Room entries; on success Loaded holds copies.
  EFI_STATUS Load(UINTN Room, std::vector<Bytes> *Loaded, UINTN *Count = nullptr);
  // The whole staging sequence on the running driver.
  void Stage(const std::vector<Bytes> &Capsules);
  // The whole retrieval sequence on a driver started anew; Loaded holds the
  // capsules read, and the file is deleted.
  EFI_STATUS Retrieve(std::vector<Bytes> *Loaded);

  std::u16string NameBuffer() const;
  const Bytes *Variable(const std::u16string &Name) const;
  void PutRecord(Bytes Record) {
    Sim.Variables().Put(HandOffRecordName, CapsuleVariableGuid, CapsuleVariableAttributes, std::move(Record));
  }
  std::vector<Service> ServiceOrder() const;
  // Live pool blocks other than those in Before and those the service keeps:
  // its instance, its name buffer and every image buffer it has held.
  std::vector<VOID *> NewBlocks(const std::map<VOID *, SimulatedPool::Block> &Before) const;

 private:
  // No simulator fault, no open file but the capsule file, no pool block but
  // those NewBlocks passes over.
  void ExpectOnlyWhatTheServiceKeeps();
  // Notes the instance's image buffer; the pool calls it before every
  // allocation, since a new image is allocated before it replaces the old.
  void NoteImage();

  UINT8 EnablerInterface = 0;
  std::set<VOID *> Images;
};

// Runs Operation on a fresh fixture for every allocation it makes, failing
// the k-th one: Prepare builds the state, Check judges status and state.
// The operation must also succeed once no allocation fails.
void SweepAllocations(const std::function<void(ServiceFixture &)> &Prepare,
                      const std::function<EFI_STATUS(ServiceFixture &)> &Operation,
                      const std::function<void(ServiceFixture &, EFI_STATUS)> &CheckFailed);
