// SPDX-License-Identifier: BSD-2-Clause
// capsule-stage's reading of the firmware's resource table as Linux shows it,
// and the target check of each capsule against it.
#include "tools/capsule_stage/resource_table.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/tools/firmware_reports.h"

namespace {

using namespace firmware_reports;
using fmp_bytes::FmpCapsule;
using fmp_bytes::Item;
using fmp_bytes::ItemBytes;
using stage_world::StageWorld;

// A path inside the StageWorld, not on the host; it ends in a slash so that a file name can be
// appended directly.
const std::string Entry0 = Esrt + "/entries/entry0/";

// Separates three outcomes: no table at all, which is no failure; a table that reads in full, even
// with no entries; and a table with a bad or missing value, which is a failure although the table
// is present.
TEST(ResourceTable, ReadsEveryEntryAndRefusesValuesOfAnotherKind) {
  struct Case {
    int Line;
    std::function<void(StageWorld &)> Prepare;
    // The start of the expected message; empty when the table must be read without failure.
    std::string Failure;
    bool Present;
    size_t Entries;
  };
  const auto TwoEntries = [](StageWorld &World) {
    PutEntry(World, 0, {OtherGuidText});
    PutEntry(World, 1, {fmp_bytes::ImageType, 2, 0x20001, 7, 0x1, 0x20000, 5});
  };
  // Gives a Prepare step that writes two good entries and then overwrites one file of entry0. The
  // inner lambda captures by copy, so it holds its own File and Text; references to them would
  // dangle by the time the case runs.
  const auto Replaced = [TwoEntries](const std::string &File, const std::string &Text) {
    return [=](StageWorld &World) {
      TwoEntries(World);
      World.Put(Entry0 + File, Text);
    };
  };
  // The refused values sit right at the edges: 4294967296 is 2^32, one more than 32 bits hold; 0x
  // has a prefix but no digits; the two GUIDs are one digit short and one too long. One trailing
  // newline is dropped, as the kernel prints one, so "5\n\n" is reported as "5\n".
  const Case Cases[] = {
      {__LINE__, [](StageWorld &) {}, "", false, 0},
      {__LINE__, [](StageWorld &World) { World.MakeFolder(Esrt + "/entries"); }, "", true, 0},
      {__LINE__, TwoEntries, "", true, 2},
      {__LINE__, Replaced("fw_version", "5"), "", true, 2},  // without its newline
      {__LINE__, Replaced("fw_version", "abc\n"), Entry0 + "fw_version holds \"abc\", not a decimal number of 32 bits",
       true, 0},
      {__LINE__, Replaced("fw_version", "4294967296\n"), Entry0 + "fw_version holds \"4294967296\"", true, 0},
      {__LINE__, Replaced("fw_version", "-1\n"), Entry0 + "fw_version holds \"-1\"", true, 0},
      {__LINE__, Replaced("fw_version", "5\n\n"), Entry0 + "fw_version holds \"5\n\"", true, 0},
      {__LINE__, Replaced("capsule_flags", "0x\n"),
       Entry0 + "capsule_flags holds \"0x\", not a 0x-prefixed hexadecimal number of 32 bits", true, 0},
      {__LINE__, Replaced("fw_class", "3673b45d-6a7c-46f3-9e60-adabb03f793\n"),
       Entry0 + "fw_class holds \"3673b45d-6a7c-46f3-9e60-adabb03f793\", not a GUID", true, 0},
      {__LINE__, Replaced("fw_class", OtherGuidText + "0\n"), Entry0 + "fw_class holds", true, 0},
      {__LINE__,
       [TwoEntries](StageWorld &World) {
         TwoEntries(World);
         // Real gives the host's path of a file in the world, which std::remove needs. An entry
         // that lacks one of its files is a failure, not an entry with a default.
         std::remove(World.Real(Entry0 + "last_attempt_status").c_str());
       },
       "opening " + Entry0 + "last_attempt_status: No such file or directory", true, 0},
  };
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    StageWorld World;
    Test.Prepare(World);
    ResourceTable Table;
    std::string Failure = ReadResourceTable(World.Os, "/sys", &Table);
    // Compares only as much as the case spells out. With an empty expectation this holds for
    // whatever came back, so the next check is what catches an unexpected failure.
    EXPECT_EQ(Failure.substr(0, Test.Failure.size()), Test.Failure);
    EXPECT_EQ(Failure.empty(), Test.Failure.empty()) << Failure;
    EXPECT_EQ(Table.Folder, Esrt);
    EXPECT_EQ(Table.Present, Test.Present);
    // After a failure the number of entries is left open.
    if (Test.Failure.empty()) EXPECT_EQ(Table.Entries.size(), Test.Entries);
  }
}

// The values of entry1 differ from one another, so two fields read from each other's files would
// show. The flags 0x1A hold a letter, which only a hexadecimal reading accepts.
TEST(ResourceTable, EntryValuesAreReadAsTheKernelPrintsThem) {
  StageWorld World;
  PutEntry(World, 0, {OtherGuidText});
  PutEntry(World, 1, {fmp_bytes::ImageType, 2, 0x20001, 7, 0x1A, 0x20000, 5});
  ResourceTable Table;
  ASSERT_EQ(ReadResourceTable(World.Os, "/sys", &Table), "");
  ASSERT_EQ(Table.Entries.size(), 2u);
  // A folder listing has no promised order on Linux, so this index relies on ReadResourceTable
  // putting entry0 before entry1.
  const ResourceEntry &Entry = Table.Entries[1];
  EXPECT_EQ(Entry.Name, "entry1");
  EXPECT_EQ(memcmp(&Entry.FwClass, fmp_bytes::ImageTypeBytes.data(), 16), 0);
  EXPECT_EQ(Entry.FwType, 2u);
  EXPECT_EQ(Entry.FwVersion, 0x20001u);
  EXPECT_EQ(Entry.LowestSupportedFwVersion, 7u);
  EXPECT_EQ(Entry.CapsuleFlags, 0x1Au);
  EXPECT_EQ(Entry.LastAttemptVersion, 0x20000u);
  EXPECT_EQ(Entry.LastAttemptStatus, 5u);
  // Compares addresses: FindResource points into Table.Entries, so its result lasts only as long
  // as the table is neither changed nor destroyed.
  EXPECT_EQ(FindResource(Table, Entry.FwClass), &Entry);
  EXPECT_EQ(DescribeResource(Entry),
            "entry1: device firmware, version 131073, lowest supported 7; last attempt version 131072, "
            "LAST_ATTEMPT_STATUS_ERROR_AUTH_ERROR");
}

TEST(ResourceTable, EachTargetIsMatchedToItsEntry) {
  // Two items with different image types, the first with the defaults of Item, so one capsule asks
  // for two targets.
  const std::string Fmp = FmpCapsule({ItemBytes({}), ItemBytes({3, OtherGuidBytes, 2, 0, 0, "B", ""})});
  const std::string Esrt0 = Esrt + "/entries";
  struct Case {
    int Line;
    std::string Capsule;
    std::vector<std::string> Classes;                    // of the entries; none: no table
    std::vector<std::pair<Verdict, std::string>> Lines;  // each verdict, and a part of its reason
  };
  // Matching goes by class, not by position: in the first case the items find entry1 and entry2
  // behind an entry of another class. Each image gets its own verdict, but a missing table gives a
  // single warning for the whole capsule. A capsule that is not a firmware-management one is
  // matched by its capsule GUID.
  const Case Cases[] = {
      {__LINE__,
       Fmp,
       {"11111111-1111-1111-1111-111111111111", fmp_bytes::ImageType, OtherGuidText},
       {{Verdict::Pass,
         "image type 3673B45D-6A7C-46F3-9E60-ADABB03F7937 is entry1: system firmware, version 5, lowest supported 1; "
         "last attempt version 4, LAST_ATTEMPT_STATUS_SUCCESS"},
        {Verdict::Pass, "image type 0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D is entry2"}}},
      {__LINE__,
       Fmp,
       {fmp_bytes::ImageType},
       {{Verdict::Pass, "image type 3673B45D-6A7C-46F3-9E60-ADABB03F7937 is entry0"},
        {Verdict::Fail,
         "no entry of the firmware's resource table (" + Esrt0 +
             ") has the fw_class of its image type 0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D: the firmware knows no device "
             "that this capsule updates"}}},
      {__LINE__,
       Capsule(0x40, '\x11'),
       {"11111111-1111-1111-1111-111111111111"},
       {{Verdict::Pass, "capsule GUID 11111111-1111-1111-1111-111111111111 is entry0"}}},
      {__LINE__,
       Capsule(0x40, '\x11'),
       {fmp_bytes::ImageType},
       {{Verdict::Fail, "has the fw_class of its capsule GUID 11111111-1111-1111-1111-111111111111"}}},
      {__LINE__,
       Fmp,
       {},
       {{Verdict::Warn, "the firmware gives no resource table (no " + Esrt + "), so no target can be checked"}}},
      {__LINE__, Capsule(0x40, '\x11', 0x41), {fmp_bytes::ImageType}, {}},  // its layout failed already
  };
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    StageWorld World;
    // With no classes nothing is written, so the table is absent and the read below still
    // succeeds.
    for (size_t Index = 0; Index < Test.Classes.size(); ++Index)
      PutEntry(World, static_cast<int>(Index), {Test.Classes[Index]});
    ResourceTable Table;
    ASSERT_EQ(ReadResourceTable(World.Os, "/sys", &Table), "");
    CapsuleLayout Layout = ReadCapsuleLayout(World.Os, World.PutCapsule("x.cap", Test.Capsule));
    std::vector<CheckLine> Lines = CheckTargets(Table, Layout);
    // Guards the loop, which indexes both vectors by the same number.
    ASSERT_EQ(Lines.size(), Test.Lines.size());
    for (size_t Index = 0; Index < Lines.size(); ++Index) {
      EXPECT_EQ(Lines[Index].Result, Test.Lines[Index].first) << Lines[Index].Reason;
      EXPECT_NE(Lines[Index].Reason.find(Test.Lines[Index].second), std::string::npos) << Lines[Index].Reason;
      // " target" is 7 characters. A shorter subject would wrap the unsigned subtraction and make
      // substr throw.
      EXPECT_EQ(Lines[Index].Subject.substr(Lines[Index].Subject.size() - 7), " target");
    }
  }
}

// The cases sit at the edges of the ranges: 8 still has a name and 9 has none, while 0x1000 and
// 0x4000 are vendor statuses and 0x4001 no longer is. Unnamed values are padded to eight digits,
// vendor ones are not.
TEST(ResourceTable, LastAttemptStatusesAreNamed) {
  const std::pair<UINT32, std::string> Cases[] = {
      {0, "LAST_ATTEMPT_STATUS_SUCCESS"},
      {1, "LAST_ATTEMPT_STATUS_ERROR_UNSUCCESSFUL"},
      {8, "LAST_ATTEMPT_STATUS_ERROR_UNSATISFIED_DEPENDENCIES"},
      {9, "last attempt status 0x00000009"},
      {0x1000, "vendor status 0x1000"},
      {0x4000, "vendor status 0x4000"},
      {0x4001, "last attempt status 0x00004001"},
  };
  for (const auto &Test : Cases) EXPECT_EQ(LastAttemptStatusName(Test.first), Test.second);
}

}  // namespace
