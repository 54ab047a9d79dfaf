// SPDX-License-Identifier: BSD-2-Clause
// The capsule image and the hand-off record as bytes, without firmware: what
// the service, the capsule-file tool and the fuzz targets all judge by.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

#include "service/capsule_image.h"
#include "service/hand_off_record.h"
#include "tests/service/service_fixture.h"

namespace {

Bytes WithSize(Bytes Capsule, UINT32 Size) {
  memcpy(Capsule.data() + offsetof(EFI_CAPSULE_HEADER, CapsuleImageSize), &Size, sizeof(Size));
  return Capsule;
}

EFI_CAPSULE_HEADER *AsCapsule(Bytes &Capsule) { return reinterpret_cast<EFI_CAPSULE_HEADER *>(Capsule.data()); }

// Laying out checks its buffer itself, the combined header included; a
// buffer of the measured size is filled exactly.
TEST(CapsuleImage, LayOutRefusesABufferTooSmall) {
  Bytes A = MakeCapsule(0x40, 1), B = MakeCapsule(0x30, 2), Lspc = MakeCapsule(0x40, 3);
  memcpy(Lspc.data(), "LSPC", 4);  // alone, it still gets a header
  EFI_CAPSULE_HEADER *Alone[] = {AsCapsule(A)};
  EFI_CAPSULE_HEADER *LooksCombined[] = {AsCapsule(Lspc)};
  EFI_CAPSULE_HEADER *Two[] = {AsCapsule(A), AsCapsule(B)};
  const struct {
    int Line;
    EFI_CAPSULE_HEADER **List;
    UINTN Count;
    UINTN BufferSize;
    EFI_STATUS Expected;
  } Cases[] = {
      {__LINE__, Alone, 1, 0x40, EFI_SUCCESS},
      {__LINE__, Alone, 1, 0x3F, EFI_OUT_OF_RESOURCES},
      {__LINE__, LooksCombined, 1, 0x50, EFI_SUCCESS},
      {__LINE__, LooksCombined, 1, 0x4F, EFI_OUT_OF_RESOURCES},
      {__LINE__, Two, 2, 0x80, EFI_SUCCESS},
      {__LINE__, Two, 2, 0x7F, EFI_OUT_OF_RESOURCES},
      {__LINE__, LooksCombined, 1, 15, EFI_OUT_OF_RESOURCES},
      {__LINE__, LooksCombined, 1, 0, EFI_OUT_OF_RESOURCES},
      {__LINE__, Alone, 1, 0, EFI_OUT_OF_RESOURCES},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(testing::Message() << "line " << Case.Line);
    UINT64 Measured = 0;
    ASSERT_EQ(MeasureCapsuleImage(Case.List, Case.Count, &Measured), EFI_SUCCESS);
    // An exact-size heap block: AddressSanitizer sees any byte written past it.
    std::unique_ptr<UINT8[]> Buffer(new UINT8[Case.BufferSize == 0 ? 1 : Case.BufferSize]);
    UINTN Size = Case.BufferSize;
    EXPECT_EQ(LayOutCapsuleImage(Case.List, Case.Count, Buffer.get(), &Size), Case.Expected);
    // The success rows fill their buffer exactly; a refusal leaves the slot.
    EXPECT_EQ(Size, Case.BufferSize);
    if (Case.Expected == EFI_SUCCESS) EXPECT_EQ(Measured, Case.BufferSize);
  }
}

// A walk lists each capsule that lies whole within the image and stops at
// the first that does not, naming why and staying at it.
TEST(CapsuleImage, AWalkStopsAtTheFirstCapsuleOutsideTheImage) {
  const Bytes A = MakeCapsule(0x40, 1), B = MakeCapsule(0x60, 2);
  const Bytes Tiny = WithSize(MakeCapsule(0x40, 3), 27), Long = WithSize(MakeCapsule(0x40, 4), 0x41);
  const Bytes Huge = WithSize(MakeCapsule(0x40, 5), 0xFFFFFFFF);
  using F = CapsuleImageFault;
  const struct {
    int Line;
    Bytes Image;
    F Fault;
    std::vector<UINTN> Offsets;
    UINTN Stop;  // Offset when the walk ends
  } Cases[] = {
      {__LINE__, A, F::None, {0}, 0x40},
      {__LINE__, Join({A, Bytes(5, 0xEE)}), F::None, {0}, 0x40},
      {__LINE__, Join({CombinedHeader(2), A, B}), F::None, {0x10, 0x50}, 0xB0},
      {__LINE__, CombinedHeader(0), F::None, {}, 0x10},
      {__LINE__, {}, F::CapsuleHeaderCutShort, {}, 0},
      {__LINE__, Bytes{'L', 'S', 'P'}, F::CapsuleHeaderCutShort, {}, 0},  // too short for the signature
      {__LINE__, Bytes{'L', 'S', 'P', 'C'}, F::CombinedHeaderCutShort, {}, 0},
      {__LINE__, Join({CombinedHeader(3), A, B}), F::CapsuleHeaderCutShort, {0x10, 0x50}, 0xB0},
      {__LINE__, Join({CombinedHeader(2), A, Tiny}), F::CapsuleSmallerThanHeader, {0x10}, 0x50},
      {__LINE__, Long, F::CapsuleCutShort, {}, 0},
      {__LINE__, Join({CombinedHeader(2), A, Huge}), F::CapsuleCutShort, {0x10}, 0x50},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(testing::Message() << "line " << Case.Line);
    // An exact-size heap block: AddressSanitizer sees any byte read past it.
    std::unique_ptr<UINT8[]> Image(new UINT8[Case.Image.size() + 1]);
    if (!Case.Image.empty()) memcpy(Image.get(), Case.Image.data(), Case.Image.size());
    CapsuleWalk Walk;
    StartCapsuleWalk(Image.get(), Case.Image.size(), &Walk);
    std::vector<UINTN> Offsets;
    UINTN Offset = 0;
    while (NextCapsule(&Walk, &Offset)) Offsets.push_back(Offset);
    EXPECT_EQ(Walk.Fault, Case.Fault);
    EXPECT_EQ(Offsets, Case.Offsets);
    EXPECT_EQ(Walk.Walked, Case.Offsets.size());
    EXPECT_EQ(Walk.Offset, Case.Stop);
    EXPECT_FALSE(NextCapsule(&Walk, &Offset)) << "a finished walk stays finished";

    UINTN Count = 99;
    EXPECT_EQ(JudgeCapsuleImage(Image.get(), Case.Image.size(), &Count),
              Case.Fault == F::None ? EFI_SUCCESS : EFI_VOLUME_CORRUPTED);
    EXPECT_EQ(Count, Case.Fault == F::None ? Case.Offsets.size() : 99u);
  }
}

TEST(CapsuleImage, AWalkReadsTheCombinedHeader) {
  const Bytes Image = Join({CombinedHeader(1, 7), MakeCapsule(0x40, 1)});
  CapsuleWalk Walk;
  StartCapsuleWalk(Image.data(), Image.size(), &Walk);
  EXPECT_TRUE(Walk.Combined);
  EXPECT_EQ(Walk.Version, 7);  // not tested when read
  EXPECT_EQ(Walk.DeclaredCount, 1u);
  EXPECT_EQ(Walk.Offset, 16u);

  StartCapsuleWalk(Image.data() + 16, 0x40, &Walk);
  EXPECT_FALSE(Walk.Combined);
  EXPECT_EQ(Walk.DeclaredCount, 1u);
  EXPECT_EQ(Walk.Offset, 0u);
}

Bytes RecordBytes(const std::u16string &Name, size_t Size) {
  Bytes Record = MakeRecord(Name, 0xB0);
  Record.resize(Size, 0);
  return Record;
}

TEST(HandOffRecord, DecodingRefusesWhatTheServiceRefuses) {
  Bytes Reserved = RecordBytes(u"\\A.cap", 160);
  Reserved[7] = 1;
  using F = HandOffRecordFault;
  const struct {
    int Line;
    Bytes Record;
    F Fault;
    std::u16string Name;  // decoded, or as far as it was measured
  } Cases[] = {
      {__LINE__, RecordBytes(u"\\BIOS_094501.cap", 160), F::None, u"\\BIOS_094501.cap"},
      {__LINE__, RecordBytes(u"", 34), F::None, u""},
      {__LINE__, RecordBytes(u"\\A.cap", 400), F::None, u"\\A.cap"},  // bytes behind the field ignored
      {__LINE__, RecordBytes(u"", 33), F::TooShort, u""},
      {__LINE__, RecordBytes(u"", 0), F::TooShort, u""},
      {__LINE__, Reserved, F::ReservedNotZero, u"\\A.cap"},
      {__LINE__, RecordBytes(std::u16string(64, u'A'), 400), F::NameUnterminated, std::u16string(64, u'A')},
      {__LINE__, RecordBytes(u"\\A.cap", 41), F::NameUnterminated, u"\\A.c"},  // half a character left
      {__LINE__, RecordBytes(u"\\\u0100", 160), F::None, u"\\\u0100"},         // a zero low byte is no NUL
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(testing::Message() << "line " << Case.Line);
    std::unique_ptr<UINT8[]> Record(new UINT8[Case.Record.size() + 1]);
    if (!Case.Record.empty()) memcpy(Record.get(), Case.Record.data(), Case.Record.size());
    bool Terminated = false;
    UINTN Length = MeasureStoredName(Record.get(), Case.Record.size(), &Terminated);
    EXPECT_EQ(std::u16string(reinterpret_cast<const CHAR16 *>(Case.Record.data() + 32), Length), Case.Name);

    CHAR16 Field[HandOffNameFieldSize / sizeof(CHAR16)];
    std::fill(std::begin(Field), std::end(Field), u'?');
    HandOffRecordFault Fault = F::None;
    EFI_STATUS Status = DecodeHandOffRecord(Record.get(), Case.Record.size(), Field, &Fault);
    EXPECT_EQ(Fault, Case.Fault);
    if (Case.Fault != F::None) {
      EXPECT_EQ(Status, EFI_UNSUPPORTED);
      EXPECT_EQ(std::u16string(Field, std::size(Field)), std::u16string(std::size(Field), u'?'));
      continue;
    }
    EXPECT_EQ(Status, EFI_SUCCESS);
    EXPECT_TRUE(Terminated);
    std::u16string Expected = Case.Name;
    Expected.resize(std::size(Field), 0);
    EXPECT_EQ(std::u16string(Field, std::size(Field)), Expected) << "the name, then zeros";
  }
}

TEST(HandOffRecord, EncodingCopiesTheWholeNameField) {
  CHAR16 Field[HandOffNameFieldSize / sizeof(CHAR16)] = {u'\\', u'A', 0, u'x'};  // what follows the NUL travels
  DiskCapsuleRecord Record;
  memset(&Record, 0xEE, sizeof(Record));
  EncodeHandOffRecord(0x10000012Cull, Field, &Record);
  Bytes Expected(sizeof(DiskCapsuleRecord), 0);
  Expected[12] = 0x2C;  // the low 32 bits of the size
  Expected[13] = 0x01;
  memcpy(Expected.data() + 32, Field, sizeof(Field));
  const UINT8 *Encoded = reinterpret_cast<const UINT8 *>(&Record);
  EXPECT_EQ(Bytes(Encoded, Encoded + sizeof(Record)), Expected);
}

}  // namespace
