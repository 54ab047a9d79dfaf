// SPDX-License-Identifier: BSD-2-Clause
// capsule-stage where efivarfs is read-only because the firmware (U-Boot)
// offers no SetVariable at runtime: it stages through U-Boot's variable file
// on the ESP, keeping every other variable byte for byte, and status and
// cancel read and change the same place.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/tools/stage_world.h"
#include "tests/tools/uboot_store_bytes.h"

namespace {

using namespace stage_world;
using namespace uboot_bytes;

// The path as the tool under test sees it; World.Real turns it into the place on the host where
// the file lies.
const std::string FilePath = "/efi/ubootefi.var";
// The explicit length 2 keeps the NUL in the data; built from the bare literal, the string would
// end after "\x01".
const std::string BootOrder = Entry(GlobalGuid, u"BootOrder", 7, std::string("\x01\x00", 2));
const std::string PlatformLang = Entry(GlobalGuid, u"PlatformLang", 7, "en-US" + std::string(1, '\0'));

// A machine under U-Boot: efivarfs read-only, U-Boot's file on the ESP.
struct UbootWorld : StageWorld {
  UbootWorld() {
    Os.ReadOnlyFolders = {Efivars};
    // Both entries are in the file before any run, so they hold places 0 and 1 of the store, and
    // whatever a staging adds starts at place 2.
    Put(FilePath, StoreBytes(BootOrder + PlatformLang));
  }

  // Reads the file from disk anew at each call, so it shows the state after the latest run. Read
  // returns an empty string on success. A failed parse is recorded but does not stop the test, so
  // check the number of variables before indexing them.
  UbootVariableStore File() const {
    UbootVariableStore Store;
    EXPECT_EQ(Store.Read(AsVector(ReadText(Real(FilePath)))), "");
    return Store;
  }
};


TEST(CapsuleStageUbootFile, StagesShowsAndCancelsInUbootsVariableFile) {
  UbootWorld World;
  Files Efivarfs = World.Snapshot();
  // PutCapsule also leaves the file as /capsules/a, which the staging below names by that path.
  ToolRun Check = World.Run({"check", World.PutCapsule("a", Capsule(0x40, '\x11'))});
  EXPECT_NE(Check.Output.find("pass  variables /efi/ubootefi.var: efivarfs is read-only, so the record goes into "
                              "U-Boot's variable file"),
            std::string::npos)
      << Check.Output;
  ToolRun Staged = World.Run({"stage", "/capsules/a", World.PutCapsule("b", Capsule(0x60, '\x22'))});
  ASSERT_EQ(Staged.ExitStatus, 0) << Staged.Errors;
  EXPECT_EQ(Staged.Output,
            "staged /efi/BIOS_094501.cap: 176 bytes; the record /efi/ubootefi.var (CapsuleUpdateDataHDD) names "
            "\\BIOS_094501.cap\nU-Boot loads the record from its variable file at its next start; until then "
            "efivarfs shows the variables as they were\n");
  // Every other variable keeps its bytes and its place; the flag, then the
  // record, come after them.
  UbootVariableStore Store = World.File();
  // The two entries of the constructor plus the flag and the record make four. ASSERT, because the
  // lines below index up to place 3.
  ASSERT_EQ(Store.Variables().size(), 4u);
  EXPECT_EQ(AsString(Store.Variables()[0].Data), std::string("\x01\x00", 2));
  EXPECT_EQ(Store.Variables()[2].Name, u"CapsuleUpdateData");
  EXPECT_EQ(Store.Variables()[2].Data, std::vector<UINT8>(8, 0));
  EXPECT_EQ(Store.Variables()[3].Name, u"CapsuleUpdateDataHDD");
  EXPECT_EQ(Store.Variables()[3].Attributes, 7u);
  EXPECT_EQ(AsString(Store.Variables()[3].Data), Record("\\BIOS_094501.cap", 176));
  // The variables begin behind a 24-byte header. The header holds the length in use and a CRC,
  // which change with the contents, so the comparison starts after it.
  EXPECT_EQ(ReadText(World.Real(FilePath)).substr(24, BootOrder.size() + PlatformLang.size()),
            BootOrder + PlatformLang);
  // efivarfs itself is as it was.
  Files After = World.Snapshot();
  // Only paths below efivarfs are compared, since staging does change the ESP. This loop can't
  // notice an added file, hence the separate check for RecordPath after it.
  for (const auto &File : Efivarfs) {
    if (File.first.rfind(Efivars, 0) == 0) EXPECT_EQ(After[File.first], File.second) << File.first;
  }
  EXPECT_EQ(After.count(RecordPath), 0u);

  ToolRun Status = World.Run({"status"});
  EXPECT_EQ(Status.ExitStatus, 0) << Status.Output;
  EXPECT_NE(Status.Output.find("record: /efi/ubootefi.var (CapsuleUpdateDataHDD), attributes 0x00000007"),
            std::string::npos)
      << Status.Output;
  EXPECT_NE(Status.Output.find("staging: pending, 2 capsules\n"), std::string::npos) << Status.Output;

  ToolRun Cancelled = World.Run({"cancel"});
  EXPECT_EQ(Cancelled.ExitStatus, 0) << Cancelled.Errors;
  // Searching from position 0 and expecting 0 makes this a test of how the output begins. The
  // record goes before the capsule file, so no record is left naming a deleted file.
  EXPECT_EQ(Cancelled.Output.rfind("deleted the record /efi/ubootefi.var (CapsuleUpdateDataHDD)\ndeleted "
                                   "/efi/BIOS_094501.cap\n",
                                   0),
            0u)
      << Cancelled.Output;
  // Four variables less the record: the flag stays in the file.
  EXPECT_EQ(World.File().Variables().size(), 3u);
  EXPECT_EQ(World.Run({"status"}).ExitStatus, 1);
}

TEST(CapsuleStageUbootFile, AFileNotExactlyAsUbootWritesItIsLeftAlone) {
  struct Case {
    int Line;
    std::string File;
    std::string Errors;  // a part of standard error
  };
  const std::string Sound = StoreBytes(BootOrder);
  // The first case counts 24 header bytes plus one entry of 56 as 80, and "junk" makes 84. The
  // second overwrites bytes 20 to 23, where the header keeps its CRC, and leaves the length right.
  const Case Cases[] = {
      {__LINE__, Sound + "junk",
       "capsule-stage: /efi/ubootefi.var is not a variable file as U-Boot writes it: the header says 80 bytes in "
       "use, the file holds 84; nothing changed\n"},
      {__LINE__, Sound.substr(0, 20) + "\xFF\xFF\xFF\xFF" + Sound.substr(24), "CRC"},
  };
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    UbootWorld World;
    World.Put(FilePath, Test.File);
    // Taken before PutCapsule writes its file, so the final comparison relies on Snapshot not
    // covering the capsules folder.
    Files Before = World.Snapshot();
    ToolRun Run = World.Run({"stage", World.PutCapsule("a", Capsule(0x40, '\x11'))});
    EXPECT_EQ(Run.ExitStatus, 1);
    EXPECT_NE(Run.Errors.find(Test.Errors), std::string::npos) << Run.Errors;
    EXPECT_EQ(World.Snapshot(), Before);
  }
}

// Without the file, read-only efivarfs stays a failure, before anything is written.
TEST(CapsuleStageUbootFile, ReadOnlyEfivarfsWithoutTheFileRefusesTheStaging) {
  UbootWorld World;
  std::filesystem::remove(World.Real(FilePath));
  Files Before = World.Snapshot();
  // Even --force doesn't get past this refusal, and its status is 3, where a malformed variable
  // file gives 1.
  ToolRun Run = World.Run({"stage", "--force", World.PutCapsule("a", Capsule(0x40, '\x11'))});
  EXPECT_EQ(Run.ExitStatus, 3);
  EXPECT_NE(Run.Errors.find("efivarfs is mounted read-only, as where the firmware offers no SetVariable at runtime, "
                            "and the ESP holds no \\ubootefi.var of U-Boot's"),
            std::string::npos)
      << Run.Errors;
  EXPECT_EQ(World.Snapshot(), Before);
}

TEST(CapsuleStageUbootFile, ALeftoverOfAnInterruptedChangeIsRemoved) {
  UbootWorld World;
  World.Put("/efi/ubootefi.tmp", "interrupted");
  ToolRun Run = World.Run({"stage", World.PutCapsule("a", Capsule(0x40, '\x11'))});
  EXPECT_EQ(Run.ExitStatus, 0) << Run.Errors;
  // The leftover is reported ahead of the staging's own output, and the run still succeeds.
  EXPECT_EQ(Run.Output.rfind("removed leftover /efi/ubootefi.tmp (the temporary file of an interrupted run)\n", 0), 0u)
      << Run.Output;
  EXPECT_FALSE(std::filesystem::exists(World.Real("/efi/ubootefi.tmp")));
}

}  // namespace
