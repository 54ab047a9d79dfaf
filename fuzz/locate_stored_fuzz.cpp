// SPDX-License-Identifier: BSD-2-Clause
// RequestLocateStored on a hand-off record of arbitrary bytes and size, with
// the variable reads failing now and then. A record the service cannot use is
// refused with EFI_UNSUPPORTED and leaves the variable, the name buffer and
// the instance as they were, connecting nothing; an accepted record puts its
// name, NUL-terminated and zero behind, in the name buffer and is deleted; a
// volume is selected only when the named file is on it; nothing leaks.
#include "fuzz/service_harness.h"
#include "service/hand_off_record.h"

namespace {

// The stored name when the record is usable, as the hand-off record code
// reads it.
bool StoredName(const std::vector<UINT8> &Record, std::u16string *Name) {
  CHAR16 Field[HandOffNameFieldSize / sizeof(CHAR16)];
  HandOffRecordFault Fault;
  if (DecodeHandOffRecord(Record.data(), Record.size(), Field, &Fault) != EFI_SUCCESS) return false;
  *Name = Field;
  return true;
}

std::vector<VOID *> BlockAddresses(const std::map<VOID *, SimulatedPool::Block> &Blocks) {
  std::vector<VOID *> Addresses;
  for (const auto &Entry : Blocks) Addresses.push_back(Entry.first);
  return Addresses;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  FuzzInput Input(Data, Size);
  UINT8 Fault = Input.Byte() % 8;  // 1 or 2: that GetVariable fails
  std::vector<UINT8> Record(Input.Rest(), Input.Rest() + Input.Remaining());

  ServiceHarness H;
  H.Volume.PutFile(CapsuleFileName, {1, 2, 3});
  SimulatedVolume &Second = H.Sim.Volumes().Add(DevicePath({DevicePathNode(1, 1, {0, 3})}));
  Second.PutFile(u"\\B", {4});
  H.PutRecord(Record);
  H.Start();
  std::vector<VOID *> Before = BlockAddresses(H.Sim.Pool().LiveBlocks());
  if (Fault == 1 || Fault == 2) H.Sim.Variables().GetFaults().Arm(Fault, EFI_DEVICE_ERROR);

  EFI_STATUS Status = H.Request(RequestLocateStored);
  CapsuleFileStoreInstance &Instance = H.Instance();
  std::u16string Name;
  bool Usable = StoredName(Record, &Name) && Fault != 1 && Fault != 2;
  const UINT8 *NameBytes = reinterpret_cast<const UINT8 *>(Instance.FileName);
  if (!Usable) {
    FUZZ_CHECK(Status == EFI_UNSUPPORTED);
    FUZZ_CHECK(H.Record() != nullptr && *H.Record() == Record);
    for (UINTN Index = 0; Index < FileNameBufferSize; ++Index) FUZZ_CHECK(NameBytes[Index] == 0);
    FUZZ_CHECK(!Instance.Connected && Instance.Volume == nullptr && Instance.CapsuleFile == nullptr);
    FUZZ_CHECK(H.Sim.Calls().Of(Service::ConnectController).empty());
  } else {
    FUZZ_CHECK(Status == EFI_SUCCESS || Status == EFI_NOT_FOUND);
    FUZZ_CHECK(H.Record() == nullptr);
  }
  if (Status == EFI_SUCCESS) {
    FUZZ_CHECK(std::u16string(Instance.FileName) == Name);
    for (UINTN Index = (Name.size() + 1) * 2; Index < FileNameBufferSize; ++Index) FUZZ_CHECK(NameBytes[Index] == 0);
    SimulatedVolume &Selected = Instance.Volume == H.Volume.Interface() ? H.Volume : Second;
    FUZZ_CHECK(Instance.Volume == Selected.Interface());
    FUZZ_CHECK(Selected.File(Name) != nullptr);
  }
  if (Status == EFI_NOT_FOUND) FUZZ_CHECK(Instance.Volume == nullptr);
  FUZZ_CHECK(BlockAddresses(H.Sim.Pool().LiveBlocks()) == Before);
  FUZZ_CHECK(H.Sim.Volumes().OpenFileCount() == 0);
  FUZZ_CHECK(H.Sim.Faults().empty());
  return 0;
}
