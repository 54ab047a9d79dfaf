// SPDX-License-Identifier: BSD-2-Clause
// capsule-stage's state file: what a staging keeps comes back whole, it is
// replaced only whole, and a damaged file is reported and never trusted.
#include "tools/capsule_stage/staging_state.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "tests/tools/firmware_reports.h"

namespace {

using namespace firmware_reports;
using fmp_bytes::FmpCapsule;
using fmp_bytes::FmpGuid;
using fmp_bytes::ItemBytes;
using stage_world::StageWorld;

// Exercises the state file through WriteStagingState, ReadStagingState and DeleteStagingState on a
// scratch machine. SampleState builds one realistic staging, which the tests write, read back,
// damage or delete. The injected failures name calls exactly as StandInSystem logs them, so the
// paths here must match the log text to the letter.
const std::string StateFolder = "/var/lib/capsule-stage";
const std::string StatePath = StateFolder + "/staging";
const std::string Temporary = StatePath + ".tmp";

// A staging of a firmware-management capsule of two images and another
// capsule, whose path needs escaping, with a table entry and a result before.
StagingState SampleState(StageWorld &World) {
  // The second image has index 2 and hardware instance 9, which ComesBackAsItWasWritten looks for
  // after the round trip. The second path holds a percent sign and a newline: written raw, the
  // newline would split its line in the file.
  std::vector<CapsuleLayout> Layouts = {
      ReadCapsuleLayout(
          World.Os,
          World.PutCapsule("fw.cap", FmpCapsule({ItemBytes({}), ItemBytes({3, OtherGuidBytes, 2, 9, 0, "B", ""})}))),
      ReadCapsuleLayout(World.Os, World.PutCapsule("odd name%\n.cap", Capsule(0x40, '\x11'))),
  };
  // Only the first image's type gets a table entry, so the described state has one target for two
  // images.
  PutEntry(World, 0, {fmp_bytes::ImageType});
  PutVariable(World, "Capsule0003", Result(FmpGuid, 0));
  ResourceTable Table;
  EXPECT_EQ(ReadResourceTable(World.Os, "/sys", &Table), "");
  Folder Efivars(World.Os);
  EXPECT_EQ(OpenFolder(World.Os, stage_world::Efivars, &Efivars), 0);
  CapsuleResults Results;
  // CapsuleMax names the highest result variable the firmware uses, here the same 0003 as the one
  // result stored above.
  PutIndex(World, "CapsuleMax", "Capsule0003");
  EXPECT_EQ(ReadCapsuleResults(World.Os, Efivars, &Results), "");
  // The time is 23:05:00 UTC on the day of the staging, in step with the 230500 in the file name.
  return DescribeStaging(1715036700, "\\BIOS_230500.cap", Layouts, Table, Results);
}

TEST(StagingState, ComesBackAsItWasWritten) {
  StageWorld World;
  // The constructor makes only /var/lib, and writing a state does not create the folder below it.
  World.MakeFolder(StateFolder);
  StagingState Written = SampleState(World);
  ASSERT_EQ(WriteStagingState(World.Os, StatePath, Written), "");
  StagingState Read;
  bool Exists = false;
  ASSERT_EQ(ReadStagingState(World.Os, StatePath, &Read, &Exists), "");
  EXPECT_TRUE(Exists);
  EXPECT_EQ(Read.StagedAt, 1715036700);
  EXPECT_EQ(Read.FileName, "\\BIOS_230500.cap");
  ASSERT_EQ(Read.Capsules.size(), 2u);
  EXPECT_EQ(Read.Capsules[0].Path, "/capsules/fw.cap");
  // GUIDs are compared as their 16 raw bytes, the form in which the capsule builders hold them.
  EXPECT_EQ(memcmp(&Read.Capsules[0].CapsuleGuid, FmpGuid.data(), 16), 0);
  ASSERT_EQ(Read.Capsules[0].Images.size(), 2u);
  EXPECT_EQ(memcmp(&Read.Capsules[0].Images[1].ImageTypeId, OtherGuidBytes.data(), 16), 0);
  EXPECT_EQ(Read.Capsules[0].Images[1].ImageIndex, 2);
  EXPECT_EQ(Read.Capsules[0].Images[1].HardwareInstance, 9u);
  EXPECT_EQ(Read.Capsules[1].Path, "/capsules/odd name%\n.cap");
  EXPECT_EQ(Read.Capsules[1].Size, 0x40u);
  EXPECT_TRUE(Read.Capsules[1].Images.empty());
  ASSERT_EQ(Read.Targets.size(), 1u) << "the one target with an entry";
  EXPECT_EQ(Read.Targets[0].LastAttemptVersion, 4u);
  ASSERT_EQ(Read.Results.size(), 1u);
  EXPECT_EQ(Read.Results[0].Index, 3);
  EXPECT_EQ(Read.Results[0].Header, Written.Results[0].Header);

  // What was read is what was written, to the byte.
  std::string First = ReadText(World.Real(StatePath));
  ASSERT_EQ(WriteStagingState(World.Os, StatePath, Read), "");
  EXPECT_EQ(ReadText(World.Real(StatePath)), First);
}

TEST(StagingState, IsReplacedWholeOrNotAtAll) {
  // The order is what protects the old state: the bytes are flushed before the rename, so the
  // final name never refers to data that is not yet on disk, and the folder is flushed last to
  // make the rename itself durable. Rename logs its source as a full path but its target as the
  // bare name passed in.
  const std::vector<std::string> Steps = {"Open " + Temporary,
                                          "Write " + Temporary,
                                          "Flush " + Temporary,
                                          "Close " + Temporary,
                                          "Rename " + Temporary + " staging",
                                          "Flush " + StateFolder};
  struct Case {
    int Line;
    std::string Failing;  // a call, as logged
    std::string Failure;
    bool Replaced;
  };
  const Case Cases[] = {
      {__LINE__, "", "", true},
      {__LINE__, Steps[0], "creating " + Temporary + ": No space left on device", false},
      {__LINE__, Steps[1], "writing " + Temporary + ": No space left on device", false},
      {__LINE__, Steps[2], "flushing " + Temporary + ": No space left on device", false},
      {__LINE__, Steps[3], "closing " + Temporary + ": No space left on device", false},
      {__LINE__, Steps[4], "renaming " + Temporary + " to staging: No space left on device", false},
      // Renamed, but not yet lasting.
      {__LINE__, Steps[5], "flushing the folder of " + StatePath + ": No space left on device", true},
  };
  // Each row has a fresh world, so neither files nor injected failures carry over to the next one.
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    StageWorld World;
    // Put also creates the state folder, which the write needs.
    World.Put(StatePath, "the previous state");
    StagingState State = SampleState(World);
    // SampleState reads the table and results through Os, so its calls are dropped here; the
    // failure is set only afterwards, so that it can hit nothing but the write under test.
    World.Os.Calls.clear();
    if (!Test.Failing.empty()) World.Os.FailingCalls = {{Test.Failing, ENOSPC}};
    EXPECT_EQ(WriteStagingState(World.Os, StatePath, State), Test.Failure);
    std::vector<std::string> Made;
    for (const std::string &Call : World.Os.Calls) {
      // Opening and closing the folder are left out, so the comparison covers only the six steps
      // on the file and the final folder flush.
      if (Call != "Open " + StateFolder && Call != "Close " + StateFolder) Made.push_back(Call);
    }
    if (Test.Failing.empty()) EXPECT_EQ(Made, Steps);
    // The old text is a marker that no written state equals, so any difference means the rename
    // took place. A failure in the last step therefore still counts as replaced.
    EXPECT_EQ(ReadText(World.Real(StatePath)) != "the previous state", Test.Replaced);
    EXPECT_FALSE(std::filesystem::exists(World.Real(Temporary))) << "a temporary file is left";
  }
}

TEST(StagingState, ADamagedFileIsReportedAndNotTrusted) {
  StageWorld World;
  World.MakeFolder(StateFolder);
  ASSERT_EQ(WriteStagingState(World.Os, StatePath, SampleState(World)), "");
  const std::string Sound = ReadText(World.Real(StatePath));
  // Changes the first occurrence only. If From is not in the sound text, find returns npos and
  // replace throws std::out_of_range, so a row that no longer fits the format breaks the test
  // instead of passing unchanged text.
  const auto Replaced = [&](const std::string &From, const std::string &To) {
    std::string Text = Sound;
    return Text.replace(Text.find(From), From.size(), To);
  };
  const std::string Line2 = "staged-at 1715036700\n";
  struct Case {
    int Line;
    std::string Text;
    std::string Fault;
  };
  const Case Cases[] = {
      {__LINE__, "", "it does not end with a whole line"},
      {__LINE__, Sound.substr(0, Sound.size() - 1), "it does not end with a whole line"},
      {__LINE__, Sound.substr(0, Sound.size() - 4), "its last line is not \"end\": it is cut short"},
      {__LINE__, Sound.substr(0, Sound.rfind("image")), "its last line is not \"end\": it is cut short"},
      {__LINE__, Replaced("capsule-stage staging 1", "capsule-stage staging 2"),
       "line 1 is not \"capsule-stage staging 1\""},
      {__LINE__, Replaced(Line2, Line2 + "colour blue\n"), "line 3 is of no known kind"},
      {__LINE__, Replaced(Line2, Line2 + "\n"), "line 3 is of no known kind"},
      {__LINE__, Replaced(Line2, Line2 + Line2), "line 3 is a second staged-at line"},
      {__LINE__, Replaced(Line2, "staged-at 17150367OO\n"), "line 2 is not a readable staged-at line"},
      {__LINE__, Replaced(Line2, "staged-at 1715036700 1\n"), "line 2 is not a readable staged-at line"},
      {__LINE__, Replaced(Line2, ""), "it has no staged-at line"},
      {__LINE__, Replaced("file \\BIOS_230500.cap\n", ""), "it has no file line"},
      {__LINE__, Replaced("name%25%0A.cap", "name%G5%0A.cap"), "is not a readable capsule line"},
      {__LINE__, Replaced("name%25%0A.cap", "name%2"), "is not a readable capsule line"},
      {__LINE__, Replaced("capsule 6DCBD5ED", "capsule 6DCBD5EX"), "line 4 is not a readable capsule line"},
      {__LINE__, Replaced("image 3673B45D", "image 3673B45D-6A7C-46F3-9E60-ADABB03F7937 1 0\nimage 3673B45D"),
       ""},  // a third image is still a sound line
      {__LINE__,
       Replaced("image 3673B45D-6A7C-46F3-9E60-ADABB03F7937 1 0", "image 3673B45D-6A7C-46F3-9E60-ADABB03F7937 256 0"),
       "line 5 is not a readable image line"},
      {__LINE__, Replaced("result 0003 ", "result 03 "), "is not a readable result line"},
      {__LINE__, Replaced("result 0003 30", "result 0003 3"), "is not a readable result line"},
  };
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    World.Put(StatePath, Test.Text);
    StagingState Read;
    bool Exists = false;
    std::string Failure = ReadStagingState(World.Os, StatePath, &Read, &Exists);
    // A damaged file still counts as existing, which lets a caller tell it from a missing one.
    EXPECT_TRUE(Exists);
    if (Test.Fault.empty()) {
      EXPECT_EQ(Failure, "");
      continue;
    }
    // The failure must begin with this text, while the fault may stand anywhere after it, since
    // some rows leave out the line number.
    EXPECT_EQ(Failure.rfind("the state file " + StatePath + " is corrupt, so it is not trusted: ", 0), 0u) << Failure;
    EXPECT_NE(Failure.find(Test.Fault), std::string::npos) << Failure;
    // The capsule lines come after the early ones, so a fault in a later line, such as a result,
    // shows that what was already parsed is withheld too.
    EXPECT_TRUE(Read.Capsules.empty()) << "nothing of it is handed out";
  }
}

TEST(StagingState, WhatIsNotAStateFileIsNeverRead) {
  struct Case {
    int Line;
    std::function<void(StageWorld &)> Prepare;
    bool Exists;
    std::string Failure;
  };
  const Case Cases[] = {
      {__LINE__, [](StageWorld &) {}, false, ""},
      {__LINE__, [](StageWorld &World) { World.MakeFolder(StatePath); }, true,
       "the state file " + StatePath + " is not a regular file"},
      {__LINE__,
       [](StageWorld &World) {
         World.Put("/elsewhere", "x");
         World.MakeFolder(StateFolder);
         // The link points to the real scratch path of an existing file, so following it would
         // succeed; the refusal can come only from its being a link.
         World.MakeLink(StatePath, World.Real("/elsewhere"));
       },
       true, "the state file " + StatePath + " is a symbolic link, not a regular file"},
  };
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    StageWorld World;
    Test.Prepare(World);
    StagingState Read;
    // Starts as true, so the row without a file passes only if the call itself sets it to false.
    bool Exists = true;
    EXPECT_EQ(ReadStagingState(World.Os, StatePath, &Read, &Exists), Test.Failure);
    EXPECT_EQ(Exists, Test.Exists);
  }
}

// Deleting succeeds in three situations: with no state folder, with a file present, and again once
// that file is gone. Writing, by contrast, fails until the folder exists.
TEST(StagingState, NeedsItsFolderAndIsDeletedWhole) {
  StageWorld World;
  StagingState State = SampleState(World);
  EXPECT_EQ(WriteStagingState(World.Os, StatePath, State),
            "the folder " + StateFolder + " of the state file does not exist");
  EXPECT_EQ(DeleteStagingState(World.Os, StatePath), "");
  World.MakeFolder(StateFolder);
  ASSERT_EQ(WriteStagingState(World.Os, StatePath, State), "");
  EXPECT_EQ(DeleteStagingState(World.Os, StatePath), "");
  EXPECT_FALSE(std::filesystem::exists(World.Real(StatePath)));
  EXPECT_EQ(DeleteStagingState(World.Os, StatePath), "");
}

}  // namespace
