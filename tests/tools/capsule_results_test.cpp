// SPDX-License-Identifier: BSD-2-Clause
// capsule-stage's reading of the capsule result variables as efivarfs shows
// them: sound results with and without their firmware-management fields, the
// range CapsuleMax gives, and variables that are no sound result.
#include "tools/capsule_stage/capsule_results.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "tests/tools/firmware_reports.h"
#include "tools/capsule_stage/update_formats.h"

namespace {

using namespace firmware_reports;
using fmp_bytes::FmpGuid;
using fmp_bytes::ImageTypeBytes;
using fmp_bytes::Patched;
using stage_world::StageWorld;

// The top bit marks an error in a 64-bit EFI status; the low part, 0x1A, is the error's own code.
constexpr uint64_t SecurityViolation = 0x800000000000001Aull;

// Without Failure the reading must end with no error text; with it, the caller gets the text and
// judges it. The checks are EXPECT because gtest's ASSERT macros need a function that returns
// void.
CapsuleResults Read(StageWorld &World, std::string *Failure = nullptr) {
  Folder Efivars(World.Os);
  EXPECT_EQ(OpenFolder(World.Os, stage_world::Efivars, &Efivars), 0);
  CapsuleResults Results;
  std::string Read = ReadCapsuleResults(World.Os, Efivars, &Results);
  if (Failure != nullptr) *Failure = Read;
  if (Failure == nullptr) EXPECT_EQ(Read, "");
  return Results;
}

TEST(CapsuleResults, ReadsEverySoundResultUpToCapsuleMax) {
  // Max is compared only where MaxKnown is true. Results and Faults are compared whole and in
  // order, so a result or message too many fails the row as well.
  struct Case {
    int Line;
    std::function<void(StageWorld &)> Prepare;
    bool MaxKnown;
    UINT16 Max;
    bool LastKnown;
    std::vector<std::string> Results;
    std::vector<std::string> Faults;
  };
  // Both results are listed although one holds an error status: a result is sound by its layout,
  // not by the update's success. The indexes up to 0xFFFF that have no variable add no fault.
  const auto UBoot = [](StageWorld &World) {
    PutIndex(World, "CapsuleMax", "CapsuleFFFF");
    PutIndex(World, "CapsuleLast", "Capsule0001");
    PutVariable(World, "Capsule0000", Result(FmpGuid, 0));
    PutVariable(World, "Capsule0001", Result(FmpGuid, SecurityViolation));
  };
  const Case Cases[] = {
      {__LINE__, [](StageWorld &) {}, false, 0, false, {}, {}},
      {__LINE__, UBoot, true, 0xFFFF, true, {"Capsule0000", "Capsule0001"}, {}},
      {__LINE__,
       [](StageWorld &World) {
         // The four digits are hexadecimal, so 000A gives a Max of 0xA, and a terminating NUL does
         // not spoil the value.
         PutVariable(World, "CapsuleMax", Utf16("Capsule000A"));  // with its NUL
         PutVariable(World, "Capsule000A", Result(FmpGuid, 0));
         PutVariable(World, "Capsule000B", Result(FmpGuid, 0));  // beyond CapsuleMax
       },
       true,
       0xA,
       false,
       {"Capsule000A"},
       {}},
      {__LINE__,
       [](StageWorld &World) {
         // xyz1 is not all hexadecimal and 00001 has five digits, so neither index becomes known.
         // Each adds its fault, and the results are read all the same.
         PutIndex(World, "CapsuleMax", "Capsulexyz1");
         PutIndex(World, "CapsuleLast", "Capsule00001");
         PutVariable(World, "Capsule0000", Result(FmpGuid, 0));
         // With no upper bound the reading ends at the first missing index, here 0001, so this one
         // is neither listed nor a fault.
         PutVariable(World, "Capsule0002", Result(FmpGuid, 0));  // after a gap, without CapsuleMax
       },
       false,
       0,
       false,
       {"Capsule0000"},
       {"CapsuleMax does not hold \"Capsule\" and four hexadecimal digits",
        "CapsuleLast does not hold \"Capsule\" and four hexadecimal digits"}},
      {__LINE__,
       [](StageWorld &World) {
         PutIndex(World, "CapsuleMax", "Capsule0007");
         // Capsule0000 to Capsule0004 each break one rule. Capsule0005 is sound and comes after
         // them, which shows that a faulty variable is left out without ending the reading.
         // Capsule0006 and Capsule0007 do not exist and add no fault.
         PutVariable(World, "Capsule0000", "short data");
         PutVariable(World, "Capsule0001", Patched(Result(FmpGuid, 0), 0, Uint32Bytes(100)));
         // The size is wrong in both directions: 100 claims more than the 48 bytes present, 47
         // less than the result's fixed part needs.
         PutVariable(World, "Capsule0002", Patched(Result(FmpGuid, 0), 0, Uint32Bytes(47)));
         PutVariable(World, "Capsule0003", Result(FmpGuid, 0, {}, Patched(FmpFields(ImageTypeBytes, 1), 0, "\x02")));
         PutVariable(World, "Capsule0004", Result(FmpGuid, 0, {}, FmpFields(ImageTypeBytes, 1).substr(0, 30)));
         PutVariable(World, "Capsule0005", Result(FmpGuid, 0, {}, FmpFields(ImageTypeBytes, 1)));
       },
       true,
       7,
       false,
       {"Capsule0005"},
       {"Capsule0000: it holds 10 bytes, fewer than the 48 of a result",
        "Capsule0001: its VariableTotalSize 100 lies outside its 48 to 48 bytes",
        "Capsule0002: its VariableTotalSize 47 lies outside its 48 to 48 bytes",
        "Capsule0003: its firmware-management fields have version 2, not 1",
        "Capsule0004: its CapsuleFileName and CapsuleTarget do not both end within VariableTotalSize"}},
  };
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    StageWorld World;
    Test.Prepare(World);
    // Passing no Failure also asserts that faulty variables are reported in Faults and never as a
    // failed reading.
    CapsuleResults Results = Read(World);
    EXPECT_EQ(Results.MaxKnown, Test.MaxKnown);
    if (Test.MaxKnown) EXPECT_EQ(Results.Max, Test.Max);
    EXPECT_EQ(Results.LastKnown, Test.LastKnown);
    std::vector<std::string> Names;
    for (const CapsuleResult &Result : Results.Results) Names.push_back(Result.Name);
    EXPECT_EQ(Names, Test.Results);
    EXPECT_EQ(Results.Faults, Test.Faults);
  }
}

TEST(CapsuleResults, GivesEachResultsFields) {
  StageWorld World;
  PutIndex(World, "CapsuleMax", "Capsule0002");
  PutIndex(World, "CapsuleLast", "Capsule0002");
  // The last member is the zone in minutes, so 60 is shown as UTC+01:00.
  Time Later{2025, 1, 2, 3, 4, 5, 60};
  PutVariable(World, "Capsule0001", Result(FmpGuid, SecurityViolation, Later));
  PutVariable(
      World, "Capsule0002",
      Result(FmpGuid, 0, {2024, 13, 1, 0, 0, 0, 0x07FF}, FmpFields(ImageTypeBytes, 3, 1, "\\BIOS_230500.cap", "disk")));
  CapsuleResults Results = Read(World);
  EXPECT_EQ(Results.Last, 2);
  // Fatal, because the lines below index both elements. Capsule0000 does not exist, so element 0
  // is Capsule0001: position and Index differ.
  ASSERT_EQ(Results.Results.size(), 2u);
  const CapsuleResult &Plain = Results.Results[0];
  EXPECT_EQ(Plain.Index, 1);
  EXPECT_EQ(memcmp(&Plain.CapsuleGuid, FmpGuid.data(), 16), 0);
  EXPECT_EQ(Plain.Status, SecurityViolation);
  EXPECT_TRUE(Plain.TimeKnown);
  EXPECT_EQ(TimeText(Plain.Processed), "2025-01-02 03:04:05 UTC+01:00");
  EXPECT_FALSE(Plain.Fmp);
  // A result without firmware-management fields is all header, so Header equals the whole stored
  // data. For Fmp below it stops at 48 bytes, before those fields.
  const std::string Stored = Result(FmpGuid, SecurityViolation, Later);
  EXPECT_EQ(Plain.Header, std::vector<UINT8>(Stored.begin(), Stored.end()));
  const CapsuleResult &Fmp = Results.Results[1];
  EXPECT_FALSE(Fmp.TimeKnown) << "month 13";
  EXPECT_TRUE(Fmp.Fmp);
  EXPECT_EQ(Fmp.PayloadIndex, 1);
  EXPECT_EQ(Fmp.UpdateImageIndex, 3);
  EXPECT_EQ(memcmp(&Fmp.UpdateImageTypeId, ImageTypeBytes.data(), 16), 0);
  EXPECT_EQ(Fmp.CapsuleFileName, "\\BIOS_230500.cap");
  EXPECT_EQ(Fmp.CapsuleTarget, "disk");
  EXPECT_EQ(Fmp.Header.size(), 48u);
}

TEST(CapsuleResults, AVariableThatCannotBeReadFailsTheReading) {
  StageWorld World;
  PutIndex(World, "CapsuleMax", "Capsule0001");
  PutVariable(World, "Capsule0001", Result(FmpGuid, 0));
  // A missing variable is passed over, as Capsule0000 is here, but any other error must fail the
  // whole reading: the result may exist and would otherwise go unreported.
  World.Os.FailingCalls = {{"Open " + VariablePath("Capsule0001"), EIO}};
  std::string Failure;
  Read(World, &Failure);
  EXPECT_EQ(Failure, "opening " + VariablePath("Capsule0001") + ": Input/output error");
}

TEST(CapsuleResults, TimesAreShownWithTheirZone) {
  // An unspecified zone gives no suffix, while zone 0 gives UTC+00:00, so the two stay distinct.
  // -330 minutes is 5 * 60 + 30 with the sign kept in front: -05:30.
  const std::pair<INT16, std::string> Cases[] = {
      {EFI_UNSPECIFIED_TIMEZONE, "2024-05-06 23:05:09"},
      {0, "2024-05-06 23:05:09 UTC+00:00"},
      {60, "2024-05-06 23:05:09 UTC+01:00"},
      {-330, "2024-05-06 23:05:09 UTC-05:30"},
  };
  for (const auto &Test : Cases) {
    EFI_TIME Time{};
    // The one-digit month, day, minute and second check the padding with zeros.
    Time.Year = 2024, Time.Month = 5, Time.Day = 6, Time.Hour = 23, Time.Minute = 5, Time.Second = 9;
    Time.TimeZone = Test.first;
    EXPECT_EQ(TimeText(Time), Test.second);
  }
}

}  // namespace
