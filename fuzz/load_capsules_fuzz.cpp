// SPDX-License-Identifier: BSD-2-Clause
// LoadCapsules on a capsule file of arbitrary bytes, with a list of room for
// a number of entries taken from the input. Every capsule listed, its header
// and all its CapsuleImageSize bytes, lies within the bytes read, and the
// capsules are the file's, back to back; a list too small, or a file whose
// layout does not hold, leaves the list untouched (and, for a broken layout,
// the count too); the file is not changed, and only the image buffer, which
// the service keeps by design, stays allocated (an empty file gets none).
#include <memory>

#include "fuzz/service_harness.h"
#include "service/capsule_image.h"

namespace {

constexpr UINTN CapsuleSizeOffset = offsetof(EFI_CAPSULE_HEADER, CapsuleImageSize);

struct Layout {
  bool Sound;
  UINTN Count;
  UINTN First;
};

// The file's layout, as the capsule image code judges it; the capsules
// listed are checked against the bytes on their own below.
Layout LayoutOf(const std::vector<UINT8> &File) {
  Layout Result = {false, 0, 0};
  Result.Sound = JudgeCapsuleImage(File.data(), File.size(), &Result.Count) == EFI_SUCCESS;
  CapsuleWalk Walk;
  StartCapsuleWalk(File.data(), File.size(), &Walk);
  Result.First = Walk.Offset;
  return Result;
}

EFI_CAPSULE_HEADER Sentinel;

bool ListUntouched(EFI_CAPSULE_HEADER *const *List, UINTN From, UINTN Entries) {
  for (UINTN Index = From; Index < Entries; ++Index) {
    if (List[Index] != &Sentinel) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  FuzzInput Input(Data, Size);
  UINTN Available = Input.Byte();
  std::vector<UINT8> File(Input.Rest(), Input.Rest() + Input.Remaining());

  ServiceHarness H;
  H.Volume.PutFile(CapsuleFileName, File);
  H.PutRecord(RecordNaming(CapsuleFileName));
  H.Start();
  FUZZ_CHECK(H.Request(RequestLocateStored) == EFI_SUCCESS);
  auto Before = H.Sim.Pool().LiveBlocks();

  UINTN Entries = Available + 1;  // one more than offered, to catch a write past the room
  std::unique_ptr<EFI_CAPSULE_HEADER *[]> List(new EFI_CAPSULE_HEADER *[Entries]);
  for (UINTN Index = 0; Index < Entries; ++Index) List[Index] = &Sentinel;
  UINTN Count = Available;
  EFI_STATUS Status = H.Store->LoadCapsules(H.Store, List.get(), &Count);

  Layout Expected = LayoutOf(File);
  const UINT8 *Image = H.Instance().Image;
  FUZZ_CHECK((Image != nullptr || File.empty()) && H.Instance().CapsuleFile != nullptr);
  if (!Expected.Sound) {
    FUZZ_CHECK(Status == EFI_VOLUME_CORRUPTED);
    FUZZ_CHECK(Count == Available);
    FUZZ_CHECK(ListUntouched(List.get(), 0, Entries));
  } else if (Expected.Count > Available) {
    FUZZ_CHECK(Status == EFI_OUT_OF_RESOURCES);
    FUZZ_CHECK(Count == Expected.Count);
    FUZZ_CHECK(ListUntouched(List.get(), 0, Entries));
  } else {
    FUZZ_CHECK(Status == EFI_SUCCESS);
    FUZZ_CHECK(Count == Expected.Count);
    UINTN Offset = Expected.First;
    for (UINTN Index = 0; Index < Count; ++Index) {
      const UINT8 *Capsule = reinterpret_cast<const UINT8 *>(List[Index]);
      FUZZ_CHECK(Capsule == Image + Offset);
      UINT32 CapsuleSize = Uint32At(Capsule + CapsuleSizeOffset);
      FUZZ_CHECK(CapsuleSize >= sizeof(EFI_CAPSULE_HEADER) && Offset + CapsuleSize <= File.size());
      FUZZ_CHECK(memcmp(Capsule, File.data() + Offset, CapsuleSize) == 0);
      Offset += CapsuleSize;
    }
    FUZZ_CHECK(ListUntouched(List.get(), Count, Entries));
  }

  // Only the image buffer is new, and it holds the file's bytes; nothing is
  // allocated for an empty file.
  const auto &After = H.Sim.Pool().LiveBlocks();
  if (File.empty()) {
    FUZZ_CHECK(Image == nullptr && After.size() == Before.size());
  } else {
    FUZZ_CHECK(After.size() == Before.size() + 1 && Before.count(const_cast<UINT8 *>(Image)) == 0);
    FUZZ_CHECK(After.at(const_cast<UINT8 *>(Image)).Size == File.size());
    FUZZ_CHECK(memcmp(Image, File.data(), File.size()) == 0);
  }
  FUZZ_CHECK(*H.Volume.File(CapsuleFileName) == File);
  FUZZ_CHECK(H.Sim.Volumes().OpenFileCount() == 1);
  FUZZ_CHECK(H.Sim.Faults().empty());
  return 0;
}
