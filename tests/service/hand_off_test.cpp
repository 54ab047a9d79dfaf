// SPDX-License-Identifier: BSD-2-Clause
// The hand-off variables: the record written at commit and read back after
// the reset.
#include <cstring>

#include "service/hand_off_variables.h"
#include "support/text_readers.h"
#include "tests/service/service_fixture.h"

namespace {

const std::u16string TimeName = u"\\BIOS_094501.cap";

TEST(HandOff, CommitWritesTheRecordByteForByte) {
  ServiceFixture F;
  F.AddVolume(1);
  F.StartEnabled();
  // Stale characters in the name buffer must not travel behind the new name.
  memset(F.Instance().FileName, 'X', FileNameBufferSize);
  ASSERT_EQ(F.Request(RequestPrepareNew), EFI_SUCCESS);
  ASSERT_EQ(F.Save({MakeCapsule(300, 1)}), EFI_SUCCESS);
  ASSERT_EQ(F.Request(RequestCommit), EFI_SUCCESS);

  const SimulatedVariables::Variable *Record = F.Sim.Variables().Find(HandOffRecordName, CapsuleVariableGuid);
  ASSERT_NE(Record, nullptr);
  EXPECT_EQ(Record->Attributes, 7u);
  ASSERT_EQ(Record->Data.size(), 160u);
  ASSERT_EQ(TimeName.size(), 16u);
  Bytes Expected(160, 0);
  Expected[12] = 0x2C;  // ImageSize 300
  Expected[13] = 0x01;
  Bytes Name = TextBytes(TimeName);  // 34 bytes with the NUL
  std::copy(Name.begin(), Name.end(), Expected.begin() + 32);
  EXPECT_EQ(Record->Data, Expected);

  const SimulatedVariables::Variable *Flag = F.Sim.Variables().Find(HandOffFlagName, CapsuleVariableGuid);
  ASSERT_NE(Flag, nullptr);
  EXPECT_EQ(Flag->Attributes, 7u);
  EXPECT_EQ(Flag->Data, Bytes(8, 0));
}

// The GUID the service stores under, the bytes and the text that the public
// header gives OS tools: one value, {711C703F-C285-4B10-A3B0-36ECBD3C8BE2}.
TEST(HandOff, TheVariableGuidIsOneValueAsFieldsBytesAndText) {
  const EFI_GUID Expected = {0x711C703F, 0xC285, 0x4B10, {0xA3, 0xB0, 0x36, 0xEC, 0xBD, 0x3C, 0x8B, 0xE2}};
  EXPECT_TRUE(SameGuid(CapsuleVariableGuid, Expected));
  const UINT8 Stored[] = CAPSULE_VARIABLE_GUID_BYTES;
  ASSERT_EQ(sizeof(Stored), sizeof(EFI_GUID));
  EXPECT_EQ(memcmp(&Expected, Stored, sizeof(Stored)), 0);
  const std::string Text = CAPSULE_VARIABLE_GUID_TEXT;
  const std::u16string WideText(Text.begin(), Text.end());
  EFI_GUID FromText = {};
  ASSERT_EQ(ParseGuidText(WideText.c_str(), &FromText), EFI_SUCCESS);
  EXPECT_TRUE(SameGuid(FromText, Expected));
}

TEST(HandOff, ImageSizesOf4GiBAndMoreKeepTheirLow32Bits) {
  const struct {
    int Line;
    UINT64 ImageSize;
    UINT32 Stored;
  } Cases[] = {{__LINE__, 0x10000012Cull, 0x12C}, {__LINE__, 0x100000000ull, 0}, {__LINE__, 0xFFFFFFFFull, 0xFFFFFFFF}};
  for (const auto &Case : Cases) {
    SCOPED_TRACE(testing::Message() << "line " << Case.Line);
    ServiceFixture F;
    CHAR16 Name[64] = u"\\BIOS_000000.cap";
    ASSERT_EQ(WriteHandOffVariables(Case.ImageSize, Name), EFI_SUCCESS);
    EXPECT_EQ(*F.Variable(HandOffRecordName), MakeRecord(Name, Case.Stored));
  }
}

TEST(HandOff, AFailingWriteEndsWithItsStatus) {
  const struct {
    int Line;
    UINTN FailingSet;  // 1: the record, 2: the flag
    bool RecordStored;
  } Cases[] = {{__LINE__, 1, false}, {__LINE__, 2, true}};
  for (const auto &Case : Cases) {
    SCOPED_TRACE(testing::Message() << "line " << Case.Line);
    ServiceFixture F;
    CHAR16 Name[64] = u"\\BIOS_000000.cap";
    F.Sim.Variables().SetFaults().Arm(Case.FailingSet, EFI_OUT_OF_RESOURCES);
    EXPECT_EQ(WriteHandOffVariables(0x40, Name), EFI_OUT_OF_RESOURCES);
    EXPECT_EQ(F.Variable(HandOffRecordName) != nullptr, Case.RecordStored);
    EXPECT_EQ(F.Variable(HandOffFlagName), nullptr);
  }
}

// Only a flag that is already 8 zero bytes under attributes 7 is left as it
// is; anything else, an unreadable one included, is written.
TEST(HandOff, CommitWritesTheFlagOnlyWhenItDiffers) {
  Bytes One(8, 0);
  One[0] = 1;
  const struct {
    int Line;
    Bytes Flag;  // empty: none
    UINTN FailingGet;  // 0: none
    UINTN SetVariables;
  } Cases[] = {
      {__LINE__, {}, 0, 2},
      {__LINE__, Bytes(8, 0), 0, 1},
      {__LINE__, One, 0, 2},
      {__LINE__, Bytes(4, 0), 0, 2},
      {__LINE__, Bytes(16, 0), 0, 2},
      {__LINE__, Bytes(8, 0), 1, 2},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(testing::Message() << "line " << Case.Line);
    ServiceFixture F;
    if (!Case.Flag.empty()) {
      F.Sim.Variables().Put(HandOffFlagName, CapsuleVariableGuid, CapsuleVariableAttributes, Case.Flag);
    }
    if (Case.FailingGet != 0) F.Sim.Variables().GetFaults().Arm(Case.FailingGet, EFI_DEVICE_ERROR);
    CHAR16 Name[64] = u"\\BIOS_000000.cap";
    UINTN SetsBefore = F.Sim.Variables().SetFaults().CallCount();
    ASSERT_EQ(WriteHandOffVariables(0x40, Name), EFI_SUCCESS);
    EXPECT_EQ(F.Sim.Variables().SetFaults().CallCount() - SetsBefore, Case.SetVariables);
    EXPECT_EQ(*F.Variable(HandOffRecordName), MakeRecord(Name, 0x40));
    EXPECT_EQ(*F.Variable(HandOffFlagName), Bytes(8, 0));
  }
}

// Each SetVariable may cost the firmware a rewrite of its whole store: a
// staging writes only what changes.
TEST(HandOff, StagingWritesOnlyTheVariablesThatChange) {
  enum class Earlier { Nothing, Retrieved, Committed };
  const std::vector<Bytes> First = {MakeCapsule(0x40, 1)};
  const std::vector<Bytes> Second = {MakeCapsule(0x90, 2), MakeCapsule(0x50, 3)};
  const struct {
    int Line;
    Earlier Before;  // what the boot before left
    bool SameName;   // the staging names its file as that boot did
    UINTN SetVariables;
  } Cases[] = {
      {__LINE__, Earlier::Nothing, false, 2},    // record and flag
      {__LINE__, Earlier::Retrieved, false, 1},  // the record only
      {__LINE__, Earlier::Committed, false, 1},  // the other file's record stays until replaced
      {__LINE__, Earlier::Committed, true, 2},   // the record naming the file withdrawn first
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(testing::Message() << "line " << Case.Line);
    ServiceFixture F;
    F.AddVolume(1);
    if (Case.Before != Earlier::Nothing) {
      F.StartEnabled();
      F.Stage(First);
      F.ResetPlatform();
    }
    if (Case.Before == Earlier::Retrieved) {
      std::vector<Bytes> Loaded;
      ASSERT_EQ(F.Retrieve(&Loaded), EFI_SUCCESS);
      F.ResetPlatform();
    }
    F.Sim.Clock().SetTimeOfDay(9, 45, Case.SameName ? 1 : 2);
    F.StartEnabled();
    UINTN SetsBefore = F.Sim.Variables().SetFaults().CallCount();
    F.Stage(Second);
    EXPECT_EQ(F.Sim.Variables().SetFaults().CallCount() - SetsBefore, Case.SetVariables);
    F.ResetPlatform();
    std::vector<Bytes> Loaded;
    ASSERT_EQ(F.Retrieve(&Loaded), EFI_SUCCESS);
    EXPECT_EQ(Loaded, Second);
  }
}

Bytes RecordWithNameBytes(const Bytes &NameField, UINTN Size = 160) {
  Bytes Record(Size, 0);
  std::copy(NameField.begin(), NameField.begin() + std::min(NameField.size(), Size - 32), Record.begin() + 32);
  return Record;
}

Bytes Repeated(UINTN Characters, char16_t Character) { return TextBytes(std::u16string(Characters, Character)); }

TEST(HandOff, ReadRecordTakesTheNameUpToItsNul) {
  const Bytes Keep = TextBytes(u"\\KEEP.cap");
  Bytes FirstByteSet = MakeRecord(TimeName, 0x40);
  FirstByteSet[0] = 1;
  Bytes EighthByteSet = MakeRecord(TimeName, 0x40);
  EighthByteSet[7] = 0x80;
  Bytes Reserved2Set = MakeRecord(TimeName, 0x40);
  Reserved2Set[8] = 0xFF;
  Bytes Reserved3Set = MakeRecord(TimeName, 0x40);
  Reserved3Set[31] = 0xFF;
  Bytes NoNul = RecordWithNameBytes(Repeated(64, u'A'));  // 64 characters, the NUL would be at 160
  NoNul.resize(160);
  // The same 64 characters in a longer record, with zeros behind the field.
  Bytes NoNulInField = RecordWithNameBytes(Repeated(64, u'A'), 200);
  Bytes Longer = MakeRecord(TimeName, 0x40);
  Longer.resize(200, 0xEE);
  Bytes Empty34 = RecordWithNameBytes({0, 0}, 34);
  Bytes HalfNul = RecordWithNameBytes({'A', 0, 0}, 35);  // a NUL byte, not a NUL character
  Bytes Straddling = RecordWithNameBytes({'A', 0, 0, 'B', 0, 0});  // 00 00 at bytes 33-34 is no character
  const struct {
    int Line;
    Bytes Record;
    EFI_STATUS Expected;
    std::u16string Name;  // when read
  } Cases[] = {
      {__LINE__, MakeRecord(TimeName, 0x40), EFI_SUCCESS, TimeName},
      {__LINE__, Reserved2Set, EFI_SUCCESS, TimeName},
      {__LINE__, Reserved3Set, EFI_SUCCESS, TimeName},
      {__LINE__, Longer, EFI_SUCCESS, TimeName},
      {__LINE__, RecordWithNameBytes(Repeated(63, u'A')), EFI_SUCCESS, std::u16string(63, u'A')},
      {__LINE__, Empty34, EFI_SUCCESS, u""},
      {__LINE__, RecordWithNameBytes(TextBytes(u"\\A"), 38), EFI_SUCCESS, u"\\A"},
      {__LINE__, Straddling, EFI_SUCCESS, std::u16string(u"A") + char16_t(0x4200)},
      // A character with a zero low byte is no NUL: the name goes on behind it.
      {__LINE__, RecordWithNameBytes(TextBytes(u"\\A\u0100B")), EFI_SUCCESS, u"\\A\u0100B"},
      {__LINE__, FirstByteSet, EFI_UNSUPPORTED, u""},
      {__LINE__, EighthByteSet, EFI_UNSUPPORTED, u""},
      {__LINE__, NoNul, EFI_UNSUPPORTED, u""},
      {__LINE__, NoNulInField, EFI_UNSUPPORTED, u""},
      {__LINE__, HalfNul, EFI_UNSUPPORTED, u""},
      {__LINE__, RecordWithNameBytes(TextBytes(u"\\A"), 37), EFI_UNSUPPORTED, u""},  // NUL cut off
      {__LINE__, Bytes(33, 0), EFI_UNSUPPORTED, u""},
      {__LINE__, Bytes(32, 0), EFI_UNSUPPORTED, u""},
      {__LINE__, Bytes(31, 0), EFI_UNSUPPORTED, u""},  // ends before the name field
      {__LINE__, Bytes(30, 0), EFI_UNSUPPORTED, u""},
      {__LINE__, Bytes(7, 0), EFI_UNSUPPORTED, u""},  // ends inside Reserved1
      {__LINE__, Bytes(2, 0), EFI_UNSUPPORTED, u""},
      {__LINE__, Bytes(1, 0), EFI_UNSUPPORTED, u""},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(testing::Message() << "line " << Case.Line);
    ServiceFixture F;
    F.PutRecord(Case.Record);
    CHAR16 NameBuffer[64];
    memset(NameBuffer, 0x55, sizeof(NameBuffer));
    memcpy(NameBuffer, Keep.data(), Keep.size());
    Bytes Before(reinterpret_cast<UINT8 *>(NameBuffer), reinterpret_cast<UINT8 *>(NameBuffer) + 128);
    EXPECT_EQ(ReadHandOffRecord(NameBuffer), Case.Expected);
    Bytes After(reinterpret_cast<UINT8 *>(NameBuffer), reinterpret_cast<UINT8 *>(NameBuffer) + 128);
    if (Case.Expected == EFI_SUCCESS) {
      Bytes Expected = TextBytes(Case.Name);
      Expected.resize(128, 0);  // cleared behind the NUL
      EXPECT_EQ(After, Expected);
    } else {
      EXPECT_EQ(After, Before);
    }
    EXPECT_EQ(*F.Variable(HandOffRecordName), Case.Record);  // reading never deletes
    EXPECT_TRUE(F.Sim.Pool().LiveBlocks().empty());
  }
}

TEST(HandOff, ReadRecordRefusesAMissingOrUnreadableVariable) {
  const struct {
    int Line;
    bool Present;
    UINTN FailingGet;  // 0: none
    bool FailAllocation;
  } Cases[] = {{__LINE__, false, 0, false},
               {__LINE__, true, 1, false},
               {__LINE__, true, 2, false},
               {__LINE__, true, 0, true}};
  for (const auto &Case : Cases) {
    SCOPED_TRACE(testing::Message() << "line " << Case.Line);
    ServiceFixture F;
    if (Case.Present) F.PutRecord(MakeRecord(TimeName, 0x40));
    if (Case.FailingGet != 0) F.Sim.Variables().GetFaults().Arm(Case.FailingGet, EFI_DEVICE_ERROR);
    if (Case.FailAllocation) F.Sim.Pool().FailAllocation(1);
    CHAR16 NameBuffer[64] = u"\\KEEP.cap";
    EXPECT_EQ(ReadHandOffRecord(NameBuffer), EFI_UNSUPPORTED);
    EXPECT_EQ(std::u16string(NameBuffer), u"\\KEEP.cap");
    EXPECT_TRUE(F.Sim.Pool().LiveBlocks().empty());
  }
}

// The variable may change between the size query and the read: the size the
// read reports is what holds the record.
Bytes ReplacementRecord;
EFI_GET_VARIABLE SimulatorGetVariable;
UINTN GetVariableCalls;

EFI_STATUS EFIAPI GetVariableThatChanges(CHAR16 *Name, EFI_GUID *Guid, UINT32 *Attributes, UINTN *Size, VOID *Data) {
  if (++GetVariableCalls == 2) {
    SimulatedVariables::Active()->Put(Name, *Guid, CapsuleVariableAttributes, ReplacementRecord);
  }
  return SimulatorGetVariable(Name, Guid, Attributes, Size, Data);
}

TEST(HandOff, ReadRecordUsesTheSizeTheReadReports) {
  const struct {
    int Line;
    Bytes First, Second;
    EFI_STATUS Expected;
    std::u16string Name;
  } Cases[] = {
      // Shrunk to a 34-byte empty name: read as such.
      {__LINE__, MakeRecord(TimeName, 0x40), RecordWithNameBytes({0, 0}, 34), EFI_SUCCESS, u""},
      // Shrunk to 36 bytes whose name has no NUL in them: refused, although
      // the buffer is larger.
      {__LINE__, MakeRecord(TimeName, 0x40), RecordWithNameBytes({'A', 0, 'B', 0}, 36), EFI_UNSUPPORTED, u""},
      // Grown past the buffer: the read fails.
      {__LINE__, RecordWithNameBytes({0, 0}, 34), MakeRecord(TimeName, 0x40), EFI_UNSUPPORTED, u""},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(testing::Message() << "line " << Case.Line);
    ServiceFixture F;
    F.PutRecord(Case.First);
    ReplacementRecord = Case.Second;
    GetVariableCalls = 0;
    SimulatorGetVariable = F.Sim.RuntimeServices()->GetVariable;
    F.Sim.RuntimeServices()->GetVariable = GetVariableThatChanges;
    CHAR16 NameBuffer[64] = u"\\KEEP.cap";
    EXPECT_EQ(ReadHandOffRecord(NameBuffer), Case.Expected);
    EXPECT_EQ(std::u16string(NameBuffer), Case.Expected == EFI_SUCCESS ? Case.Name : u"\\KEEP.cap");
    EXPECT_EQ(GetVariableCalls, 2u);
    F.Sim.RuntimeServices()->GetVariable = SimulatorGetVariable;
    EXPECT_TRUE(F.Sim.Pool().LiveBlocks().empty());
  }
}

TEST(HandOff, LocateStoredKeepsARefusedRecord) {
  ServiceFixture F;
  F.AddVolume(1).PutFile(TimeName, MakeCapsule(0x40, 1));
  Bytes Record = MakeRecord(TimeName, 0x40);
  Record[0] = 1;
  F.PutRecord(Record);
  F.StartEnabled();
  F.Sim.Calls().Clear();
  EXPECT_EQ(F.Request(RequestLocateStored), EFI_UNSUPPORTED);
  EXPECT_EQ(*F.Variable(HandOffRecordName), Record);
  EXPECT_TRUE(F.Sim.Calls().All().empty());
  EXPECT_FALSE(F.Instance().Connected);
}

}  // namespace
