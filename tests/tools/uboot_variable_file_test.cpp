// SPDX-License-Identifier: BSD-2-Clause
// U-Boot's variable file on the ESP, read and replaced over the stand-in
// system: what a read finds, and what a failure of any one call of a
// replacement leaves behind.
#include <gtest/gtest.h>

#include <cerrno>

#include "service/hand_off_variables.h"
#include "tests/tools/stage_world.h"
#include "tests/tools/uboot_store_bytes.h"
#include "tools/capsule_stage/uboot_variable_file.h"

namespace {

using namespace stage_world;
using namespace uboot_bytes;

const std::string FilePath = "/efi/ubootefi.var";
const std::string TemporaryPath = "/efi/ubootefi.tmp";
const std::string BootOrder = Entry(GlobalGuid, u"BootOrder", 7, std::string("\x01\x00", 2));
const std::string Old = StoreBytes(BootOrder);
const std::string New = StoreBytes(BootOrder + Entry(CapsuleGuid, u"CapsuleUpdateData", 7, std::string(8, '\0')));

struct EspWorld : StageWorld {
  EspWorld() : Esp(Os) { EXPECT_EQ(OpenFolder(Os, "/efi", &Esp), 0); }

  std::string Read(bool *Present, UbootVariableStore *Store) { return ReadUbootVariableFile(Os, Esp, Present, Store); }

  Folder Esp;
};

TEST(UbootVariableFile, ReadsTheFileOrFindsNone) {
  struct Case {
    int Line;
    std::function<void(EspWorld &)> Prepare;
    std::string Failure;
    bool Present;
    size_t Variables;
  };
  const Case Cases[] = {
      {__LINE__, [](EspWorld &) {}, "", false, 0},
      {__LINE__, [](EspWorld &W) { W.Put(FilePath, Old); }, "", true, 1},
      {__LINE__, [](EspWorld &W) { W.Put(FilePath, Old + "junk"); },
       FilePath + " is not a variable file as U-Boot writes it: the header says 80 bytes in use, the file holds 84",
       true, 0},
      {__LINE__, [](EspWorld &W) { W.MakeFolder(FilePath); }, FilePath + " is not a regular file", false, 0},
      {__LINE__, [](EspWorld &W) { W.MakeLink(FilePath, "EFI"); },
       FilePath + " is a symbolic link, not a regular file", false, 0},
      {__LINE__, [](EspWorld &W) { W.Os.FailingCalls["StatAt " + FilePath] = EIO; },
       "looking for " + FilePath + ": Input/output error", false, 0},
  };
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    EspWorld World;
    Test.Prepare(World);
    bool Present = !Test.Present;
    UbootVariableStore Store;
    EXPECT_EQ(World.Read(&Present, &Store), Test.Failure);
    EXPECT_EQ(Present, Test.Present);
    EXPECT_EQ(Store.Variables().size(), Test.Variables);
  }
}

// The store the tests write: the old one with the flag added.
UbootVariableStore Changed(EspWorld &World) {
  bool Present = false;
  UbootVariableStore Store;
  EXPECT_EQ(World.Read(&Present, &Store), "");
  EXPECT_EQ(Store.Set(CapsuleVariableGuid, u"CapsuleUpdateData", 7, std::vector<UINT8>(8, 0)), "");
  return Store;
}

// A replacement writes a new file, flushed, and renames it over the old one.
// Every call of it failed in turn: before the rename the old file stays and
// the new one is gone; after it the new file is in place.
TEST(UbootVariableFile, ReplacesTheFileAndAFailingCallLeavesTheOldOrTheNew) {
  EspWorld Clean;
  Clean.Put(FilePath, Old);
  UbootVariableStore Store = Changed(Clean);
  Clean.Os.Calls.clear();
  bool Renamed = false;
  EXPECT_EQ(ReplaceUbootVariableFile(Clean.Os, Clean.Esp, Store, &Renamed), "");
  EXPECT_TRUE(Renamed);
  // After the rename the stand-in names the descriptor by its new name.
  const std::vector<std::string> Steps = {"Open " + TemporaryPath,  "Write " + TemporaryPath,
                                          "Flush " + TemporaryPath, "Rename " + TemporaryPath + " ubootefi.var",
                                          "Flush " + FilePath,      "Close " + FilePath,
                                          "Flush /efi"};
  ASSERT_EQ(Clean.Os.Calls, Steps);
  Files Expected = {{"/efi/EFI", "<folder>"}, {"/efi/EFI/BOOT", "<folder>"}, {FilePath, New}};
  EXPECT_EQ(Clean.Snapshot(), Expected);
  const size_t Rename = 4;
  for (size_t Call = 1; Call <= Clean.Os.Calls.size(); ++Call) {
    SCOPED_TRACE(Clean.Os.Calls[Call - 1]);
    EspWorld World;
    World.Put(FilePath, Old);
    World.Os.Calls.clear();
    World.Os.Failures[Call] = SweepError(Clean.Os.Calls[Call - 1]);
    std::string Failure = ReplaceUbootVariableFile(World.Os, World.Esp, Store, &Renamed);
    EXPECT_NE(Failure, "");
    EXPECT_EQ(Renamed, Call > Rename);
    Files State = World.Snapshot();
    EXPECT_EQ(State[FilePath], Call > Rename ? New : Old);
    EXPECT_EQ(State.count(TemporaryPath), 0u) << Failure;
  }
}

TEST(UbootVariableFile, NeverWritesOverALeftover) {
  EspWorld World;
  World.Put(FilePath, Old);
  World.Put(TemporaryPath, "another run's");
  UbootVariableStore Store = Changed(World);
  bool Renamed = true;
  EXPECT_EQ(ReplaceUbootVariableFile(World.Os, World.Esp, Store, &Renamed),
            "creating " + TemporaryPath + ": it exists (another capsule-stage at work, or one interrupted)");
  EXPECT_FALSE(Renamed);
  Files State = World.Snapshot();
  EXPECT_EQ(State[FilePath], Old);
  EXPECT_EQ(State[TemporaryPath], "another run's");
}

}  // namespace
