// SPDX-License-Identifier: BSD-2-Clause
#include "tests/reliability/reliability_platform.h"

#include <sys/stat.h>

#include <cstring>
#include <fstream>

#include "service/hand_off_variables.h"
#include "simulator/device_path_bytes.h"

namespace reliability {

// A const at namespace scope is normally private to its file; the extern declarations in the
// header let other tests link to these two.
const std::u16string RecordVariable = HandOffRecordName;
const std::u16string FlagVariable = HandOffFlagName;

namespace {

// Only its address matters: Load fills its list with it and so recognises entries the driver did
// not write.
EFI_CAPSULE_HEADER Untouched;

Bytes VolumePath(UINT8 Device) { return DevicePath({DevicePathNode(1, 1, {0, Device})}); }

}  // namespace

// The header overwrites the first 28 bytes, so Size must be at least that. Body bytes wrap at 256:
// with Seed 1, offset 28 holds 29.
Bytes MakeCapsule(UINT32 Size, UINT8 Seed) {
  Bytes Capsule(Size);
  for (UINTN Index = 0; Index < Size; ++Index) Capsule[Index] = static_cast<UINT8>(Seed + Index);
  EFI_CAPSULE_HEADER Header = {};
  Header.CapsuleGuid.Data1 = Seed;
  Header.HeaderSize = sizeof(EFI_CAPSULE_HEADER);
  Header.CapsuleImageSize = Size;
  memcpy(Capsule.data(), &Header, sizeof(Header));
  return Capsule;
}

Bytes CombinedImage(const std::vector<Bytes> &Capsules) {
  Bytes Image;
  if (Capsules.size() > 1) {
    // Sixteen bytes, with the count in byte 5, so at most 255 capsules can be described. A lone
    // capsule goes without this header.
    Image = {'L', 'S', 'P', 'C', 1, static_cast<UINT8>(Capsules.size()), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  }
  for (const Bytes &Capsule : Capsules) Image.insert(Image.end(), Capsule.begin(), Capsule.end());
  return Image;
}

// The order of the Add calls fixes the indexes Observe reports: read-only 0, disk 1. The clock at
// 9:45:01 is what makes a save use \BIOS_094501.cap.
Platform::Platform() : ReadOnly(Sim.Volumes().Add(VolumePath(1))), Disk(Sim.Volumes().Add(VolumePath(2))) {
  ReadOnly.SetReadOnly(true);
  ReadOnly.PutFile(u"\\OTHER.BIN", {1, 2, 3});
  Sim.Clock().SetTimeOfDay(9, 45, 1);
}

EFI_STATUS Platform::StartDriver() {
  Sim.Handles().AddProtocol(Sim.Handles().NewHandle(), EnablerProtocolGuid, &Enabler);
  EFI_STATUS Status = CapsuleFileStoreEntry(Sim.Handles().NewHandle(), Sim.SystemTable());
  // Cleared before the search, so a start that installs nothing leaves no pointer from an earlier
  // one.
  Store = nullptr;
  for (EFI_HANDLE Handle : Sim.Handles().HandlesWith(CapsuleFileStoreProtocolGuid)) {
    Store = static_cast<CapsuleFileStoreProtocol *>(Sim.Handles().Find(Handle, CapsuleFileStoreProtocolGuid));
  }
  return Status;
}

// A failed ASSERT returns only from this function; the calling test carries on.
void Platform::StartEnabled() {
  ASSERT_EQ(StartDriver(), EFI_SUCCESS);
  ASSERT_NE(Store, nullptr);
  ASSERT_EQ(Request(RequestEnable), EFI_SUCCESS);
}

void Platform::Reset() {
  Sim.Reset();
  Store = nullptr;
}

EFI_STATUS Platform::Save(const std::vector<Bytes> &Capsules) {
  // List points into these copies, which must live until SaveCapsules returns.
  std::vector<Bytes> Copies = Capsules;
  std::vector<EFI_CAPSULE_HEADER *> List;
  for (Bytes &Capsule : Copies) List.push_back(reinterpret_cast<EFI_CAPSULE_HEADER *>(Capsule.data()));
  return Store->SaveCapsules(Store, List.data(), List.size());
}

EFI_STATUS Platform::Load(UINTN Room, std::vector<Bytes> *Loaded) {
  // One entry more than the driver is told of, to show a write past the room. After a failure
  // Listed is 0, so every entry must be untouched.
  std::vector<EFI_CAPSULE_HEADER *> List(Room + 1, &Untouched);
  UINTN Count = Room;
  EFI_STATUS Status = Store->LoadCapsules(Store, List.data(), &Count);
  UINTN Listed = Status == EFI_SUCCESS ? Count : 0;
  for (UINTN Index = Listed; Index <= Room; ++Index) EXPECT_EQ(List[Index], &Untouched) << "entry " << Index;
  if (Loaded != nullptr) Loaded->clear();
  for (UINTN Index = 0; Index < Listed && Loaded != nullptr; ++Index) {
    const UINT8 *Capsule = reinterpret_cast<const UINT8 *>(List[Index]);
    UINT32 Size;
    // Copied bytewise because capsules are packed without padding and the field may be unaligned.
    memcpy(&Size, Capsule + offsetof(EFI_CAPSULE_HEADER, CapsuleImageSize), sizeof(Size));
    Loaded->emplace_back(Capsule, Capsule + Size);
  }
  return Status;
}

bool ObservedState::operator==(const ObservedState &Other) const {
  return Started == Other.Started && Enabled == Other.Enabled && Connected == Other.Connected &&
         Volume == Other.Volume && FileOpen == Other.FileOpen && Image == Other.Image &&
         ImageSize == Other.ImageSize && Name == Other.Name && Files == Other.Files && Variables == Other.Variables;
}

ObservedState Observe(Platform &P) {
  ObservedState State;
  for (int Index = 0; Index < 2; ++Index) {
    SimulatedVolume &Volume = P.Sim.Volumes()[Index];
    for (const std::u16string &Name : Volume.FileNames()) State.Files[{Index, Name}] = *Volume.File(Name);
  }
  for (const std::u16string &Name : {RecordVariable, FlagVariable}) {
    const SimulatedVariables::Variable *Found = P.Sim.Variables().Find(Name, CapsuleVariableGuid);
    if (Found != nullptr) State.Variables[Name] = Found->Data;
  }
  // Files and variables are already collected here, so they are reported even when no driver is
  // running.
  CapsuleFileStoreInstance *Instance = P.Instance();
  if (Instance == nullptr) return State;
  State.Started = true;
  State.Enabled = Instance->Enabled;
  State.Connected = Instance->Connected;
  State.Volume = Instance->Volume == nullptr            ? -1
                 : Instance->Volume == P.ReadOnly.Interface() ? 0
                 : Instance->Volume == P.Disk.Interface()     ? 1
                                                              : 99;
  State.FileOpen = Instance->CapsuleFile != nullptr;
  if (Instance->Image != nullptr) {
    // The size comes from the pool block, not from ImageSize, so the two are compared
    // independently. An Image that is no live block makes at() throw.
    UINTN Size = P.Sim.Pool().LiveBlocks().at(Instance->Image).Size;
    State.Image.assign(Instance->Image, Instance->Image + Size);
  }
  State.ImageSize = Instance->ImageSize;
  State.Name = Instance->FileName;
  return State;
}

std::ostream &operator<<(std::ostream &Stream, const ObservedState &State) {
  auto Narrow = [](const std::u16string &Text) { return std::string(Text.begin(), Text.end()); };
  Stream << "{started " << State.Started << ", enabled " << State.Enabled << ", connected " << State.Connected
         << ", volume " << State.Volume << ", file open " << State.FileOpen << ", image " << State.Image.size()
         << " bytes, image size " << State.ImageSize << ", name '" << Narrow(State.Name) << "', files";
  for (const auto &File : State.Files) Stream << " " << File.first.first << ":" << Narrow(File.first.second) << "(" << File.second.size() << ")";
  Stream << ", variables";
  for (const auto &Variable : State.Variables) Stream << " " << Narrow(Variable.first) << "(" << Variable.second.size() << ")";
  return Stream << "}";
}

void RecordCounts(const std::string &Kind, const std::string &Name, UINTN Runs, UINTN Failed) {
  // An existing directory makes mkdir fail, which is harmless. The stream truncates, so a repeated
  // Kind and Name replaces the earlier counts.
  mkdir("reliability-counts", 0755);
  std::ofstream("reliability-counts/" + Kind + "-" + Name + ".txt") << Kind << " " << Name << " " << Runs << " "
                                                                    << Failed << "\n";
}

}  // namespace reliability
