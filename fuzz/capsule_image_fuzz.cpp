// SPDX-License-Identifier: BSD-2-Clause
// The capsule image and hand-off record code on arbitrary bytes, read from
// exact-size heap blocks. The first byte chooses: even, an image; odd, a
// record.
// An image's walk lists capsules back to back from the first position, each
// whole within the image, and a fault it names holds at the capsule it stops
// at; a sound image cut short anywhere before the end of its capsules is
// corrupt, and its capsules laid out again read back as the same capsules.
// A record is accepted only with Reserved1 zero and its name and NUL within
// the name field and the bytes, and a refusal leaves the name field as it
// was; any name field encoded decodes to its name up to its first NUL.
#include <memory>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "service/capsule_image.h"
#include "service/hand_off_record.h"

namespace {

constexpr UINTN NameOffset = offsetof(DiskCapsuleRecord, FileName);
constexpr UINTN NameCharacters = HandOffNameFieldSize / sizeof(CHAR16);

// Bytes in a heap block of exactly their size, so AddressSanitizer catches
// any read past their end.
struct ExactBytes {
  ExactBytes(const uint8_t *Data, size_t Size) : Size(Size), Block(new UINT8[Size == 0 ? 1 : Size]) {
    if (Size != 0) memcpy(Block.get(), Data, Size);
  }
  size_t Size;
  std::unique_ptr<UINT8[]> Block;
};

UINT32 SizeAt(const UINT8 *Image, UINTN Offset) {
  return CapsuleSize(reinterpret_cast<const EFI_CAPSULE_HEADER *>(Image + Offset));
}

bool Corrupt(const UINT8 *Image, UINTN Size) {
  UINTN Count = 0;
  return JudgeCapsuleImage(Image, Size, &Count) == EFI_VOLUME_CORRUPTED;
}

// Each fault names what holds at the capsule where the walk stopped.
void CheckFault(const CapsuleWalk &Walk) {
  const UINTN Room = Walk.ImageSize - Walk.Offset;
  switch (Walk.Fault) {
    case CapsuleImageFault::None:
      FUZZ_CHECK(Walk.Walked == Walk.DeclaredCount);
      break;
    case CapsuleImageFault::CombinedHeaderCutShort:
      FUZZ_CHECK(Walk.Combined && Walk.ImageSize >= 4 && Walk.ImageSize < sizeof(CombinedCapsuleHeader));
      break;
    case CapsuleImageFault::CapsuleHeaderCutShort:
      FUZZ_CHECK(Room < sizeof(EFI_CAPSULE_HEADER));
      break;
    case CapsuleImageFault::CapsuleSmallerThanHeader:
      FUZZ_CHECK(Room >= sizeof(EFI_CAPSULE_HEADER) && SizeAt(Walk.Image, Walk.Offset) < sizeof(EFI_CAPSULE_HEADER));
      break;
    case CapsuleImageFault::CapsuleCutShort:
      FUZZ_CHECK(Room >= sizeof(EFI_CAPSULE_HEADER) && SizeAt(Walk.Image, Walk.Offset) > Room);
      break;
  }
  if (Walk.Fault != CapsuleImageFault::None) FUZZ_CHECK(Walk.Walked < Walk.DeclaredCount);
}

// The listed capsules laid out again read back as the same capsules.
void CheckLaidOutAgain(const UINT8 *Image, const std::vector<UINTN> &Offsets) {
  std::vector<EFI_CAPSULE_HEADER *> List;
  for (UINTN Offset : Offsets) {
    List.push_back(reinterpret_cast<EFI_CAPSULE_HEADER *>(const_cast<UINT8 *>(Image) + Offset));
  }
  UINT64 Measured = 0;
  FUZZ_CHECK(MeasureCapsuleImage(List.data(), List.size(), &Measured) == EFI_SUCCESS);
  std::unique_ptr<UINT8[]> Again(new UINT8[Measured]);
  UINTN Size = Measured;
  FUZZ_CHECK(LayOutCapsuleImage(List.data(), List.size(), Again.get(), &Size) == EFI_SUCCESS && Size == Measured);
  CapsuleWalk Walk;
  StartCapsuleWalk(Again.get(), Size, &Walk);
  UINTN Offset = 0;
  for (UINTN Index = 0; Index < Offsets.size(); ++Index) {
    FUZZ_CHECK(NextCapsule(&Walk, &Offset));
    UINT32 CapsuleBytes = SizeAt(Image, Offsets[Index]);
    FUZZ_CHECK(SizeAt(Again.get(), Offset) == CapsuleBytes);
    FUZZ_CHECK(memcmp(Again.get() + Offset, Image + Offsets[Index], CapsuleBytes) == 0);
  }
  FUZZ_CHECK(!NextCapsule(&Walk, &Offset) && Walk.Fault == CapsuleImageFault::None && Walk.Offset == Size);
}

void CheckImage(FuzzInput &Input) {
  UINT16 CutSeed = Input.Word();
  ExactBytes Image(Input.Rest(), Input.Remaining());
  CapsuleWalk Walk;
  StartCapsuleWalk(Image.Block.get(), Image.Size, &Walk);
  const UINTN First = Walk.Offset;
  FUZZ_CHECK(First == (Walk.Combined && Walk.Fault == CapsuleImageFault::None ? sizeof(CombinedCapsuleHeader) : 0));
  std::vector<UINTN> Offsets;
  UINTN Offset = 0;
  UINTN Expected = First;
  while (NextCapsule(&Walk, &Offset)) {
    UINT32 Size = SizeAt(Image.Block.get(), Offset);
    FUZZ_CHECK(Offset == Expected && Size >= sizeof(EFI_CAPSULE_HEADER) && Size <= Image.Size - Offset);
    Offsets.push_back(Offset);
    Expected = Offset + Size;
  }
  FUZZ_CHECK(Walk.Offset == Expected && Walk.Walked == Offsets.size());
  CheckFault(Walk);

  UINTN Count = 0;
  EFI_STATUS Verdict = JudgeCapsuleImage(Image.Block.get(), Image.Size, &Count);
  FUZZ_CHECK(Verdict == (Walk.Fault == CapsuleImageFault::None ? EFI_SUCCESS : EFI_VOLUME_CORRUPTED));
  if (Verdict != EFI_SUCCESS) return;
  FUZZ_CHECK(Count == Offsets.size());
  // The capsules end at Walk.Offset: every shorter image loses a byte of them.
  FUZZ_CHECK(Walk.Offset > 0 && Corrupt(Image.Block.get(), Walk.Offset - 1));
  FUZZ_CHECK(Corrupt(Image.Block.get(), CutSeed % Walk.Offset));
  if (!Offsets.empty()) CheckLaidOutAgain(Image.Block.get(), Offsets);
}

void CheckRecord(FuzzInput &Input) {
  // A name field and image size to encode, then the record bytes to decode.
  CHAR16 Field[NameCharacters] = {};
  UINTN FieldCharacters = Input.Byte() % (NameCharacters + 1);
  for (UINTN Index = 0; Index < FieldCharacters; ++Index) Field[Index] = Input.Word();
  UINT64 ImageSize = Input.Quad();
  ExactBytes Record(Input.Rest(), Input.Remaining());

  CHAR16 Name[NameCharacters];
  for (CHAR16 &Character : Name) Character = u'?';
  HandOffRecordFault Fault = HandOffRecordFault::None;
  EFI_STATUS Status = DecodeHandOffRecord(Record.Block.get(), Record.Size, Name, &Fault);
  const UINT8 *Bytes = Record.Block.get();
  bool Terminated = false;
  UINTN Length = MeasureStoredName(Bytes, Record.Size, &Terminated);
  FUZZ_CHECK(Length <= NameCharacters && (Record.Size < NameOffset || NameOffset + 2 * Length <= Record.Size));
  if (Status == EFI_SUCCESS) {
    FUZZ_CHECK(Fault == HandOffRecordFault::None && Terminated);
    for (UINTN Index = 0; Index < 8; ++Index) FUZZ_CHECK(Bytes[Index] == 0);
    FUZZ_CHECK(NameOffset + 2 * (Length + 1) <= Record.Size && Length < NameCharacters);
    FUZZ_CHECK(memcmp(Name, Bytes + NameOffset, 2 * (Length + 1)) == 0);
    for (UINTN Index = Length; Index < NameCharacters; ++Index) FUZZ_CHECK(Name[Index] == 0);
  } else {
    FUZZ_CHECK(Status == EFI_UNSUPPORTED && Fault != HandOffRecordFault::None);
    for (CHAR16 Character : Name) FUZZ_CHECK(Character == u'?');
    FUZZ_CHECK((Fault == HandOffRecordFault::TooShort) == (Record.Size < NameOffset + 2));
    if (Fault == HandOffRecordFault::NameUnterminated) FUZZ_CHECK(!Terminated);
  }

  DiskCapsuleRecord Encoded;
  EncodeHandOffRecord(ImageSize, Field, &Encoded);
  FUZZ_CHECK(Encoded.Reserved1 == 0 && Encoded.Reserved2 == 0 && Encoded.ImageSize == static_cast<UINT32>(ImageSize));
  FUZZ_CHECK(memcmp(Encoded.FileName, Field, sizeof(Field)) == 0);
  UINTN FieldLength = 0;
  while (FieldLength < NameCharacters && Field[FieldLength] != 0) ++FieldLength;
  Status = DecodeHandOffRecord(reinterpret_cast<const UINT8 *>(&Encoded), sizeof(Encoded), Name, &Fault);
  FUZZ_CHECK((Status == EFI_SUCCESS) == (FieldLength < NameCharacters));
  if (Status == EFI_SUCCESS) FUZZ_CHECK(memcmp(Name, Field, 2 * FieldLength) == 0 && Name[FieldLength] == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  FuzzInput Input(Data, Size);
  if (Input.Byte() % 2 == 0) {
    CheckImage(Input);
  } else {
    CheckRecord(Input);
  }
  return 0;
}
