// SPDX-License-Identifier: BSD-2-Clause
#include "tests/service/service_fixture.h"

#include <cstring>

#include "simulator/device_path_bytes.h"

// Builds the byte-exact inputs of the service tests and runs the driver against a simulated
// platform. The free functions make device path nodes, capsules, combined files and hand-off
// records as plain byte vectors. The fixture starts the driver through its entry point and keeps
// the protocol it finds in Store, so StartDriver has to run before Request, Save, Load or Stage.
// While the driver runs, the pool's callback collects image buffers in Images, and the check at
// destruction or reset uses that set to tell kept blocks from leaked ones.
Bytes PciRootNode(UINT32 Uid) {
  return DevicePathNode(2, 1, {0xD0, 0x41, 0x03, 0x0A, static_cast<UINT8>(Uid), static_cast<UINT8>(Uid >> 8),
                               static_cast<UINT8>(Uid >> 16), static_cast<UINT8>(Uid >> 24)});
}

Bytes PciNode(UINT8 Device, UINT8 Function) { return DevicePathNode(1, 1, {Function, Device}); }

Bytes HardDriveNode(UINT32 Partition) {
  Bytes Data = {static_cast<UINT8>(Partition), 0, 0, 0,  // PartitionNumber
                0x00, 0x08, 0, 0, 0, 0, 0, 0,             // PartitionStart 0x800
                0x00, 0x10, 0, 0, 0, 0, 0, 0,             // PartitionSize 0x1000
                0x34, 0x12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // MBR signature
                1, 1};                                                 // MBR, MBR signature
  // The data is 4 + 8 + 8 + 16 + 2 = 38 bytes, so the length byte is 42 with the node's own
  // four-byte header counted. Only the low byte of Partition is stored above, which limits it to
  // 255.
  Bytes Node = {4, 1, static_cast<UINT8>(4 + Data.size()), 0};
  Node.insert(Node.end(), Data.begin(), Data.end());
  return Node;
}

Bytes DiskVolumePath(UINT8 Device, UINT32 Partition) {
  return DevicePath({PciRootNode(), PciNode(Device), HardDriveNode(Partition)});
}

// The counting bytes fill the whole buffer first and the header is then laid over the front, so
// byte 28 holds Seed + 28. With Seed 2 the GUID begins 2, 5, 12, from 2 ^ 0, 2 ^ 7 and 2 ^ 14.
Bytes MakeCapsule(UINT32 Size, UINT8 Seed) {
  Bytes Capsule(Size);
  for (UINTN Index = 0; Index < Size; ++Index) Capsule[Index] = static_cast<UINT8>(Seed + Index);
  EFI_CAPSULE_HEADER Header = {};
  for (UINTN Index = 0; Index < sizeof(EFI_GUID); ++Index) {
    reinterpret_cast<UINT8 *>(&Header.CapsuleGuid)[Index] = static_cast<UINT8>(Seed ^ (Index * 7));
  }
  Header.HeaderSize = sizeof(EFI_CAPSULE_HEADER);
  Header.CapsuleImageSize = Size;
  memcpy(Capsule.data(), &Header, Size < sizeof(Header) ? Size : sizeof(Header));
  return Capsule;
}

Bytes CombinedHeader(UINT8 Count, UINT8 Version) {
  Bytes Header(16, 0);
  memcpy(Header.data(), "LSPC", 4);
  Header[4] = Version;
  Header[5] = Count;
  return Header;
}

Bytes Join(std::initializer_list<Bytes> Parts) {
  Bytes All;
  for (const Bytes &Part : Parts) All.insert(All.end(), Part.begin(), Part.end());
  return All;
}

Bytes TextBytes(const std::u16string &Text) {
  Bytes Result;
  for (char16_t Character : Text) {
    Result.push_back(static_cast<UINT8>(Character));
    Result.push_back(static_cast<UINT8>(Character >> 8));
  }
  Result.push_back(0);
  Result.push_back(0);
  return Result;
}

Bytes MakeRecord(const std::u16string &Name, UINT32 ImageSize) {
  Bytes Record(sizeof(DiskCapsuleRecord), 0);
  memcpy(Record.data() + 12, &ImageSize, sizeof(ImageSize));
  Bytes NameBytes = TextBytes(Name);
  // The name field runs from byte 32 to the record's end at 160. A name of 63 characters still
  // fits with its NUL, 126 + 2 = 128 bytes; a longer one is cut and leaves the field without a
  // terminator.
  memcpy(Record.data() + 32, NameBytes.data(), NameBytes.size() < 128 ? NameBytes.size() : 128);
  return Record;
}

// memcpy reads the value at any alignment, which matters because capsules in a combined file may
// start at odd offsets.
UINT32 Uint32At(const UINT8 *Data, UINTN Offset) {
  UINT32 Value;
  memcpy(&Value, Data + Offset, sizeof(Value));
  return Value;
}

ServiceFixture::ServiceFixture() {
  // The expected file name BIOS_094501 in the staging tests spells out this time, so the two have
  // to change together.
  Sim.Clock().SetTimeOfDay(9, 45, 1);
  Sim.Pool().WatchAllocations([this] { NoteImage(); });
}

ServiceFixture::~ServiceFixture() { ExpectOnlyWhatTheServiceKeeps(); }

void ServiceFixture::ExpectOnlyWhatTheServiceKeeps() {
  EXPECT_TRUE(Sim.Faults().empty()) << testing::PrintToString(Sim.Faults());
  EFI_FILE_PROTOCOL *Kept = Store != nullptr ? Instance().CapsuleFile : nullptr;
  EXPECT_EQ(Sim.Volumes().OpenFileCount(), Kept != nullptr ? 1u : 0u) << "open files";
  if (Kept != nullptr) EXPECT_TRUE(Sim.Volumes().IsOpen(Kept));
  // Refreshes Images before the comparison, so that the current image counts as kept and an
  // address freed earlier is not excused.
  NoteImage();
  EXPECT_TRUE(NewBlocks({}).empty()) << "leaked pool blocks";
}

void ServiceFixture::NoteImage() {
  // A freed image's address may come back as a block that is not one.
  const auto &Live = Sim.Pool().LiveBlocks();
  for (auto Kept = Images.begin(); Kept != Images.end();) Kept = Live.count(*Kept) != 0 ? std::next(Kept) : Images.erase(Kept);
  if (Store != nullptr && Instance().Image != nullptr) Images.insert(Instance().Image);
}

void ServiceFixture::InstallEnabler() {
  Sim.Handles().AddProtocol(Sim.Handles().NewHandle(), EnablerProtocolGuid, &EnablerInterface);
}

EFI_STATUS ServiceFixture::StartDriver() {
  Sim.ClearDriverTables();
  EFI_HANDLE Image = Sim.Handles().NewHandle();
  EFI_STATUS Status = CapsuleFileStoreEntry(Image, Sim.SystemTable());
  // Cleared before the search, so Store stays null when the driver installed nothing. If several
  // handles carry the protocol, the last one wins.
  Store = nullptr;
  for (EFI_HANDLE Handle : Sim.Handles().HandlesWith(CapsuleFileStoreProtocolGuid)) {
    Store = static_cast<CapsuleFileStoreProtocol *>(Sim.Handles().Find(Handle, CapsuleFileStoreProtocolGuid));
  }
  return Status;
}

void ServiceFixture::StartEnabled() {
  InstallEnabler();
  // A failed ASSERT returns from this helper only; the calling test goes on, possibly with Store
  // still null.
  ASSERT_EQ(StartDriver(), EFI_SUCCESS);
  ASSERT_NE(Store, nullptr);
  ASSERT_EQ(Request(RequestEnable), EFI_SUCCESS);
}

void ServiceFixture::ResetPlatform() {
  ExpectOnlyWhatTheServiceKeeps();
  Sim.Reset();
  Store = nullptr;
  Images.clear();
}

EFI_STATUS ServiceFixture::Save(const std::vector<Bytes> &Capsules) {
  std::vector<Bytes> Copies = Capsules;
  std::vector<EFI_CAPSULE_HEADER *> List;
  for (Bytes &Capsule : Copies) List.push_back(reinterpret_cast<EFI_CAPSULE_HEADER *>(Capsule.data()));
  return Store->SaveCapsules(Store, List.data(), List.size());
}

EFI_STATUS ServiceFixture::Load(UINTN Room, std::vector<Bytes> *Loaded, UINTN *Count) {
  // The extra null entry keeps data() non-null when Room is 0 and is the guard checked below: with
  // Room 2 and both slots filled, List[2] must still be null.
  std::vector<EFI_CAPSULE_HEADER *> List(Room + 1, nullptr);
  UINTN Found = Room;
  EFI_STATUS Status = Store->LoadCapsules(Store, List.data(), &Found);
  // The count is passed on before the status is looked at, since a list that is too small still
  // reports the number needed. Loaded is left alone on failure.
  if (Count != nullptr) *Count = Found;
  if (Status != EFI_SUCCESS) return Status;
  EXPECT_EQ(List[Found], nullptr);  // nothing written past the capsules listed
  Loaded->clear();
  for (UINTN Index = 0; Index < Found; ++Index) {
    const UINT8 *Capsule = reinterpret_cast<const UINT8 *>(List[Index]);
    Loaded->emplace_back(Capsule, Capsule + Uint32At(Capsule, offsetof(EFI_CAPSULE_HEADER, CapsuleImageSize)));
  }
  return Status;
}

void ServiceFixture::Stage(const std::vector<Bytes> &Capsules) {
  ASSERT_EQ(Request(RequestPrepareNew), EFI_SUCCESS);
  UINT64 FreeSpace = 0;
  ASSERT_EQ(Store->GetFreeSpace(Store, 0, 0, &FreeSpace), EFI_SUCCESS);
  ASSERT_EQ(Save(Capsules), EFI_SUCCESS);
  ASSERT_EQ(Request(RequestCommit), EFI_SUCCESS);
}

EFI_STATUS ServiceFixture::Retrieve(std::vector<Bytes> *Loaded) {
  InstallEnabler();
  EFI_STATUS Status = StartDriver();
  if (Status != EFI_SUCCESS) return Status;
  if ((Status = Request(RequestEnable)) != EFI_SUCCESS) return Status;
  if ((Status = Request(RequestLocateStored)) != EFI_SUCCESS) return Status;
  // 255 is the most that the one-byte count of a combined file can state, so the list cannot be
  // too small for one.
  if ((Status = Load(255, Loaded)) != EFI_SUCCESS) return Status;
  return Store->DeleteCapsuleFile(Store);
}

std::u16string ServiceFixture::NameBuffer() const { return std::u16string(Instance().FileName); }

const Bytes *ServiceFixture::Variable(const std::u16string &Name) const {
  const SimulatedVariables::Variable *Found =
      const_cast<FirmwareSimulator &>(Sim).Variables().Find(Name, CapsuleVariableGuid);
  return Found == nullptr ? nullptr : &Found->Data;
}

std::vector<Service> ServiceFixture::ServiceOrder() const {
  std::vector<Service> Order;
  for (const ServiceCall &Call : const_cast<FirmwareSimulator &>(Sim).Calls().All()) Order.push_back(Call.Called);
  return Order;
}

std::vector<VOID *> ServiceFixture::NewBlocks(const std::map<VOID *, SimulatedPool::Block> &Before) const {
  std::vector<VOID *> Added;
  // Blocks are matched by address alone: one freed and handed out again at an address in Before
  // does not show up as new.
  for (const auto &Entry : const_cast<FirmwareSimulator &>(Sim).Pool().LiveBlocks()) {
    if (Before.count(Entry.first) != 0) continue;
    // What the service keeps by design: its instance, name buffer and images.
    if (Store != nullptr && (Entry.first == &Instance() || Entry.first == Instance().FileName ||
                             Entry.first == Instance().Image || Images.count(Entry.first) != 0)) {
      continue;
    }
    Added.push_back(Entry.first);
  }
  return Added;
}

void SweepAllocations(const std::function<void(ServiceFixture &)> &Prepare,
                      const std::function<EFI_STATUS(ServiceFixture &)> &Operation,
                      const std::function<void(ServiceFixture &, EFI_STATUS)> &CheckFailed) {
  // For an operation that makes three allocations, passes 1 to 3 fail one each. Pass 4 finds Made
  // at 3, so nothing failed in it; the operation must then succeed, and the sweep ends.
  for (UINTN Failing = 1;; ++Failing) {
    SCOPED_TRACE(testing::Message() << "allocation " << Failing << " fails");
    ServiceFixture F;
    Prepare(F);
    std::map<VOID *, SimulatedPool::Block> Before = F.Sim.Pool().LiveBlocks();
    UINTN First = F.Sim.Pool().AllocationAttempts();
    F.Sim.Pool().FailAllocation(Failing);
    EFI_STATUS Status = Operation(F);
    UINTN Made = F.Sim.Pool().AllocationAttempts() - First;
    F.Sim.Pool().FailAllocation(0);
    EXPECT_TRUE(F.NewBlocks(Before).empty());
    EXPECT_TRUE(F.Sim.Faults().empty());
    if (Failing > Made) {
      EXPECT_EQ(Status, EFI_SUCCESS);
      EXPECT_GT(Failing, 1u) << "the operation allocates nothing";
      return;
    }
    CheckFailed(F, Status);
  }
}
