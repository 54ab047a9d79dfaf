// SPDX-License-Identifier: BSD-2-Clause
// capsule-stage status and cancel on sound, broken and hostile records; every
// refusal; where the ESP is found; and the built tool on plain folders.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/tools/stage_world.h"

namespace {

using namespace stage_world;

// The name carries the time of the staging, 09:45:01, as hours, minutes and seconds.
const std::string StagedFile = "/efi/BIOS_094501.cap";

// The record of a staging of the file Name, as anything with root access
// might have written it.
void PutRecord(StageWorld &World, const std::string &Data) { World.Put(RecordPath, VariableFile(Data)); }

// Makes a sound, pending staging that rows then damage. The file holds a header of 0x10 bytes and
// the capsules of 0x40 and 0x60 bytes, so they start at 0x10 and 0x50 and the whole is 0xB0, or
// 176, bytes.
void StageTwoCapsules(StageWorld &World) {
  World.StageEarlier(9, 45, 1,
                     {World.PutCapsule("a", Capsule(0x40, '\x11')), World.PutCapsule("b", Capsule(0x60, '\x22'))});
}

// Prepare builds the state that one run of the tool then sees. Each part in Output may stand
// anywhere in the text.
struct WorldCase {
  int Line;
  std::function<void(StageWorld &)> Prepare;
  int ExitStatus;
  std::vector<std::string> Output;  // each must appear
};

TEST(CapsuleStageStatus, JudgesTheRecordAndTheFileItNames) {
  const std::string Broken = "staging: broken: ";
  // Exit status 0 means pending, 1 none pending and 4 a broken record. The reserved fields and
  // ImageSize take 8 + 4 + 4 + 16 = 32 bytes before the name, so the record cut to 40 bytes keeps
  // 8 bytes of name: four UTF-16 units and no NUL. The rows go from the record's own bytes to the
  // name in it and then to the file, and each stops at its first fault.
  const WorldCase Cases[] = {
      {__LINE__, [](StageWorld &) {}, 1, {"staging: none pending (no " + RecordPath + ")\n"}},
      {__LINE__,
       StageTwoCapsules,
       0,
       {"record: " + RecordPath +
        ", attributes 0x00000007, 160 bytes of data\n"
        "  Reserved1: 0x0000000000000000\n  Reserved2: 0x00000000\n  ImageSize: 0x000000B0\n"
        "  Reserved3: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n  FileName: \"\\BIOS_094501.cap\"\n"
        "file: /efi/BIOS_094501.cap, 176 bytes\n"
        "  layout: combined, \"LSPC\" header version 1, 2 capsules\n"
        "  capsule 1: offset 0x10, size 0x40, GUID 11111111-1111-1111-1111-111111111111\n"
        "  capsule 2: offset 0x50, size 0x60, GUID 22222222-2222-2222-2222-222222222222\n"
        "staging: pending, 2 capsules\n"}},
      {__LINE__,
       [](StageWorld &World) { World.Put(RecordPath, "\x07"); },
       4,
       {Broken + "the variable file holds 1 bytes, fewer than its 4 bytes of attributes\n"}},
      {__LINE__,
       [](StageWorld &World) { PutRecord(World, "\x01" + Record("\\BIOS_094501.cap", 0x40).substr(1)); },
       4,
       {Broken + "the driver refuses the record: Reserved1 is not zero\n"}},
      {__LINE__,
       [](StageWorld &World) { PutRecord(World, Record("\\BIOS_094501.cap", 0x40).substr(0, 40)); },
       4,
       {Broken + "the driver refuses the record: the name has no NUL within the name field and the bytes given\n"}},
      {__LINE__,
       [](StageWorld &World) { PutRecord(World, Record("\\EFI\\BOOT\\BOOTX64.EFI", 0x40)); },
       4,
       {Broken + "the record names \"\\EFI\\BOOT\\BOOTX64.EFI\", not a file in the root directory, which the "
                 "driver does not open\n"}},
      {__LINE__,
       [](StageWorld &World) { PutRecord(World, Record("\\..", 0x40)); },
       4,
       {Broken + "the record names \"\\..\", not a file"}},
      {__LINE__,
       [](StageWorld &World) { PutRecord(World, Record("\\BIOS_094501.cap", 0x40)); },
       4,
       {Broken + "the file the record names: opening /efi/BIOS_094501.cap: No such file or directory\n"}},
      {__LINE__,
       [](StageWorld &World) {
         // The record gives 0x40 bytes, the size of the capsule behind the link, so the link
         // itself is the only thing to object to. Status must judge the entry in the ESP and not
         // what it points at.
         PutRecord(World, Record("\\BIOS_094501.cap", 0x40));
         World.MakeLink(StagedFile, World.PutCapsule("a", Capsule(0x40, '\x11')));
       },
       4,
       {Broken + "the file the record names: /efi/BIOS_094501.cap is a symbolic link, not a regular file\n"}},
      {__LINE__,
       [](StageWorld &World) {
         PutRecord(World, Record("\\BIOS_094501.cap", 0x40));
         // A folder can bear the name of a staged file; being there is not enough, it has to be a
         // regular file.
         World.MakeFolder(StagedFile);
       },
       4,
       {Broken + "the file the record names: /efi/BIOS_094501.cap is not a regular file\n"}},
      {__LINE__,
       [](StageWorld &World) {
         StageTwoCapsules(World);
         // Cuts into the second capsule: it starts at 0x50 and needs 0x60 bytes, up to 0xB0, but
         // the file now ends at 0x80. The first one ends at 0x50 and stays whole, so the fault
         // names capsule 2 alone.
         std::filesystem::resize_file(World.Real(StagedFile), 0x80);
       },
       4,
       {"  fault: capsule 2 at offset 0x50: its size 0x60 reaches past the end of the file\n",
        Broken + "LoadCapsules would refuse the file\n"}},
      {__LINE__,
       [](StageWorld &World) {
         StageTwoCapsules(World);
         // Keys of FailingCalls are the call's name and its path. An error other than a missing
         // file must not be taken for "none pending": the record may well be there, so the status
         // is 4 and not 1.
         World.Os.FailingCalls["StatAt " + RecordPath] = EIO;
       },
       4,
       {Broken + "looking for " + RecordPath + ": Input/output error\n"}},
      // Sound for LoadCapsules, but not the file the record was written for.
      {__LINE__,
       [](StageWorld &World) {
         StageTwoCapsules(World);
         // The temporary stream is closed at the end of the statement, so the byte is in the file
         // before status runs. The file then holds 177 bytes against the record's 0xB0, which is
         // 176.
         std::ofstream(World.Real(StagedFile), std::ios::app) << "+";
       },
       4,
       {"  note: 1 bytes after the last capsule",
        Broken + "the record's ImageSize is 0x000000B0, but " + StagedFile + " holds 177 bytes\n"}},
      {__LINE__,
       [](StageWorld &World) {
         StageTwoCapsules(World);
         // The data is that of a sound record. Only the attributes differ: 6 lacks bit 0,
         // non-volatile, and such a variable would not outlast the reboot the staging waits for.
         World.Put(RecordPath, Uint32Bytes(6) + Record("\\BIOS_094501.cap", 0xB0));
       },
       4,
       {Broken + "the record's attributes are 0x00000006, not 0x00000007 (non-volatile, boot-service and runtime "
                 "access)\n"}},
      // A FIFO where a variable's file is expected is refused, not waited on.
      {__LINE__,
       [](StageWorld &World) { ASSERT_EQ(mkfifo(World.Real(RecordPath).c_str(), 0600), 0); },
       4,
       {Broken + RecordPath + " is not a regular file\n"}},
      {__LINE__,
       [](StageWorld &World) {
         StageTwoCapsules(World);
         World.Put("/efi/BIOS_080000.cap", "orphan");
         // It shares its time with the staged file, but the ending .tmp makes it a leftover all
         // the same. Status only announces both leftovers, and its verdict on the staging stays
         // pending.
         World.Put("/efi/BIOS_094501.tmp", "interrupted");
       },
       0,
       {"the next stage or cancel removes the leftover /efi/BIOS_080000.cap (a capsule file no record names)\n",
        "the next stage or cancel removes the leftover /efi/BIOS_094501.tmp (the temporary file of an interrupted "
        "run)\n",
        "staging: pending, 2 capsules\n"}},
  };
  // Each row gets a world of its own, so no state has to be undone between rows.
  for (const WorldCase &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    StageWorld World;
    Test.Prepare(World);
    ToolRun Run = World.Run({"status"});
    EXPECT_EQ(Run.ExitStatus, Test.ExitStatus);
    // A broken record is a finding of status and not an error of the tool, so it is reported on
    // standard output.
    EXPECT_EQ(Run.Errors, "");
    for (const std::string &Line : Test.Output) EXPECT_NE(Run.Output.find(Line), std::string::npos) << Run.Output;
  }
}

TEST(CapsuleStageCancel, DeletesTheRecordThenOnlyTheRootFileItNames) {
  const std::string Deleted = "deleted the record " + RecordPath + "\n";
  // Output and Errors are compared whole, unlike in the status test, so an extra message fails the
  // row. Left names what remains, which catches a file deleted too many as well as one too few.
  struct Case {
    int Line;
    std::function<void(StageWorld &)> Prepare;
    int ExitStatus;
    std::string Output;
    std::string Errors;
    std::vector<std::string> Left;  // files of /efi and efivars that stay
  };
  // These folders are in each new StageWorld, and Snapshot lists folders too, so they belong to
  // what each row expects.
  const std::vector<std::string> Folders = {"/efi/EFI", "/efi/EFI/BOOT"};
  // Puts the common folders in front of a row's own paths. The order does not matter, as both
  // lists are sorted before they are compared.
  auto With = [&](std::vector<std::string> Files) {
    Files.insert(Files.begin(), Folders.begin(), Folders.end());
    return Files;
  };
  // FlagPath remains wherever a real staging came first, because cancel does not take that
  // variable back. Rows that only write a record with PutRecord never had it. In those, the record
  // goes even when its name is refused, so that nothing is left staged.
  const Case Cases[] = {
      {__LINE__, StageTwoCapsules, 0, Deleted + "deleted " + StagedFile + "\n", "", With({FlagPath})},
      {__LINE__, [](StageWorld &) {}, 0, "nothing to cancel: no staging pending\n", "", With({})},
      {__LINE__,
       [](StageWorld &World) {
         StageTwoCapsules(World);
         // Set after the staging, so only cancel meets a file system that keeps no flags. It must
         // end as in the first row: deleting the record may not depend on an immutable flag being
         // there.
         World.Os.KeepsFlags = false;
         World.Os.ImmutableFolders.clear();
       },
       0, Deleted + "deleted " + StagedFile + "\n", "", With({FlagPath})},
      // A name the driver would not open is not deleted either.
      {__LINE__,
       [](StageWorld &World) {
         PutRecord(World, Record("\\EFI\\BOOT\\BOOTX64.EFI", 0x40));
         // The file really exists, so a deletion through the record's path would show in Left.
         World.Put("/efi/EFI/BOOT/BOOTX64.EFI", "boot");
       },
       0,
       Deleted + "no file deleted: the record names \"\\EFI\\BOOT\\BOOTX64.EFI\", not a file in the root directory, "
                 "which the driver does not open\n",
       "", With({"/efi/EFI/BOOT/BOOTX64.EFI"})},
      {__LINE__, [](StageWorld &World) { PutRecord(World, Record("\\..", 0x40)); }, 0,
       Deleted + "no file deleted: the record names \"\\..\", not a file in the root directory, which the driver "
                 "does not open\n",
       "", With({})},
      // Files a staging does not write are left alone, whatever the record names.
      {__LINE__,
       [](StageWorld &World) {
         // The name is in the root directory, so the driver could open it. It is kept because a
         // staging never gives a file such a name: a record may have been written by someone else
         // and must not decide what is deleted.
         PutRecord(World, Record("\\vmlinuz", 0x40));
         World.Put("/efi/vmlinuz", "kernel");
       },
       0,
       Deleted + "no file deleted: the record named \\vmlinuz, which is not a file capsule-stage writes; it is left "
                 "alone\n",
       "", With({"/efi/vmlinuz"})},
      {__LINE__,
       [](StageWorld &World) {
         // The same letters in lower case are not the tool's own name. The comparison is exact
         // here, even though FAT itself ignores case.
         PutRecord(World, Record("\\bios_094501.cap", 0x40));
         World.Put("/efi/bios_094501.cap", "another tool's");
       },
       0,
       Deleted + "no file deleted: the record named \\bios_094501.cap, which is not a file capsule-stage writes; it "
                 "is left alone\n",
       "", With({"/efi/bios_094501.cap"})},
      {__LINE__,
       [](StageWorld &World) {
         PutRecord(World, Record("\\BIOS_094501.cap", 0x40));
         // The name is one the tool writes, but the entry is a folder, so the check of the file
         // type has to follow the check of the name.
         World.MakeFolder(StagedFile);
       },
       0,
       Deleted + "no file deleted: " + StagedFile + " is not a regular file, which no staging writes; it is left "
                 "alone\n",
       "", With({StagedFile})},
      // The leftovers of interrupted runs go too, and only they.
      {__LINE__,
       [](StageWorld &World) {
         StageTwoCapsules(World);
         World.Put("/efi/BIOS_080000.cap", "orphan");
         World.Put("/efi/BIOS_101010.tmp", "interrupted");
         // 25 is no hour, so this is not a name that a staging could have made, and the file
         // stays.
         World.Put("/efi/BIOS_250000.cap", "not a time");
         // The name fits a temporary file, but only regular files count as leftovers.
         World.MakeFolder("/efi/BIOS_111111.tmp");
       },
       0,
       Deleted + "deleted " + StagedFile +
           "\nremoved leftover /efi/BIOS_080000.cap (a capsule file no record names)\n"
           "removed leftover /efi/BIOS_101010.tmp (the temporary file of an interrupted run)\n",
       "", With({FlagPath, "/efi/BIOS_250000.cap", "/efi/BIOS_111111.tmp"})},
      {__LINE__, [](StageWorld &World) { PutRecord(World, Record("\\BIOS_094501.cap", 0x40)); }, 0,
       Deleted + "no file deleted: " + StagedFile + " does not exist\n", "", With({})},
      // No staging writes a link: it stays, and what it points at too.
      {__LINE__,
       [](StageWorld &World) {
         PutRecord(World, Record("\\BIOS_094501.cap", 0x40));
         // World.Real makes the link lead to a file that exists on the host, so following it would
         // do visible harm. Left does not cover /capsules; the block after the loop checks the
         // target's content.
         World.MakeLink(StagedFile, World.Real(World.PutCapsule("kept", "kept")));
       },
       0, Deleted + "no file deleted: " + StagedFile + " is not a regular file, which no staging writes; it is left alone\n",
       "", With({StagedFile})},
      {__LINE__,
       [](StageWorld &World) {
         StageTwoCapsules(World);
         // The immutable flag must be cleared before the record can be deleted. When that fails,
         // cancel stops before touching either the record or the capsule file, so the staging
         // remains complete.
         World.Os.FailingCalls["SetFlags " + RecordPath] = EPERM;
       },
       1, "",
       "capsule-stage: clearing the immutable flag of " + RecordPath + ": Operation not permitted; nothing changed\n",
       With({StagedFile, FlagPath, RecordPath})},
      {__LINE__,
       [](StageWorld &World) {
         StageTwoCapsules(World);
         // The record is deleted before the file. A failure in between leaves at worst a file that
         // no record names, which a later stage or cancel removes as a leftover; the other order
         // could leave a record naming a missing file.
         World.Os.FailingCalls["Unlink " + StagedFile] = EIO;
       },
       1, Deleted,
       "capsule-stage: deleting " + StagedFile + ": Input/output error; the record is deleted, so nothing is staged\n",
       With({StagedFile, FlagPath})},
  };
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    StageWorld World;
    Test.Prepare(World);
    ToolRun Run = World.Run({"cancel"});
    EXPECT_EQ(Run.ExitStatus, Test.ExitStatus);
    EXPECT_EQ(Run.Output, Test.Output);
    EXPECT_EQ(Run.Errors, Test.Errors);
    std::vector<std::string> Left;
    // Keeps the paths alone; a change in a file's content would not show here.
    for (const auto &File : World.Snapshot()) Left.push_back(File.first);
    std::sort(Left.begin(), Left.end());
    std::vector<std::string> Expected = Test.Left;
    std::sort(Expected.begin(), Expected.end());
    EXPECT_EQ(Left, Expected);
  }
  // The link's target outside the ESP is untouched.
  StageWorld World;
  // Repeats the row with the link in a new world, since the worlds of the loop are gone by now and
  // their rows compared only paths.
  PutRecord(World, Record("\\BIOS_094501.cap", 0x40));
  World.MakeLink(StagedFile, World.Real(World.PutCapsule("kept", "kept")));
  World.Run({"cancel"});
  EXPECT_EQ(ReadText(World.Real("/capsules/kept")), "kept");
}

TEST(CapsuleStageRefusals, RefuseBeforeChangingAnything) {
  // ExitStatus is 3, a refusal, unless a row gives a fourth value. Errors is the complete text of
  // standard error.
  struct Case {
    int Line;
    std::vector<std::string> Words;
    std::string Errors;
    int ExitStatus = 3;  // 2 for a usage error
  };
  // Usage errors end with this hint; refusals with status 3 do not.
  const std::string Help = " (try --help)\n";
  // The two sparse-2g capsules fit one by one, but together with the header they make 2 *
  // 2147483648 + 16 = 4294967312 bytes, 17 more than a 32-bit size can hold. The row of 257 words
  // gets its first one replaced by the command in the loop, which leaves 256 capsules, one above
  // the limit.
  const Case Cases[] = {
      {__LINE__, {}, "capsule-stage: expected a command: stage, check, status or cancel" + Help, 2},
      {__LINE__,
       {"push", "/capsules/a"},
       "capsule-stage: unknown command push; expected stage, check, status or cancel" + Help, 2},
      {__LINE__, {"stage"}, "capsule-stage: stage needs at least one capsule file" + Help, 2},
      {__LINE__, {"stage", "--bogus", "/capsules/a"}, "capsule-stage: unknown option --bogus" + Help, 2},
      {__LINE__, {"stage", "/capsules/a", "--esp"}, "capsule-stage: --esp needs a folder" + Help, 2},
      {__LINE__, {"status", "/capsules/a"}, "capsule-stage: status takes no capsule files" + Help, 2},
      {__LINE__, {"cancel", "--dry-run"}, "capsule-stage: --dry-run applies to stage" + Help, 2},
      {__LINE__,
       {"status", "--force"},
       "capsule-stage: --force applies to stage, check, or a folder named with --esp or --efivars" + Help, 2},
      {__LINE__,
       {"stage", "/capsules/missing"},
       "capsule-stage: opening capsule /capsules/missing: No such file or directory\n"},
      {__LINE__, {"stage", "/capsules/a", "/capsules"}, "capsule-stage: capsule /capsules is not a regular file\n"},
      {__LINE__, {"stage", "/capsules/fifo"}, "capsule-stage: capsule /capsules/fifo is not a regular file\n"},
      {__LINE__,
       {"stage", "/capsules/short"},
       "capsule-stage: capsule /capsules/short holds 27 bytes, fewer than the 28 of a capsule header\n"},
      {__LINE__,
       {"stage", "/capsules/a", "/capsules/claims-more"},
       "capsule-stage: capsule /capsules/claims-more holds 64 bytes, but its CapsuleImageSize is 65\n"},
      {__LINE__, std::vector<std::string>(257, "/capsules/a"),  // "stage" and 256 capsules
       "capsule-stage: 256 capsules given; a capsule file holds at most 255\n"},
      {__LINE__,
       {"stage", "--esp", "/data", "/capsules/a"},
       "capsule-stage: /data is not on a FAT file system, which the firmware may not read; --force uses it all the "
       "same\n"},
      // The firmware looks in the volume's root, and for the variables in efivarfs.
      {__LINE__,
       {"stage", "--esp", "/efi/EFI/BOOT", "/capsules/a"},
       "capsule-stage: /efi/EFI/BOOT is not the root of its file system, where the firmware looks for the file; "
       "name the folder the ESP is mounted at, or --force uses this one all the same\n"},
      {__LINE__,
       {"stage", "--efivars", "/data", "/capsules/a"},
       "capsule-stage: /data is not efivarfs (its file system type is 0x0000EF53); expected efivarfs, where a system "
       "started through UEFI mounts it at /sys/firmware/efi/efivars; --force uses the folder all the same\n"},
      // Sizes come from the file system and the headers, before any capsule is read.
      {__LINE__,
       {"stage", "/capsules/sparse-6g"},
       "capsule-stage: capsule /capsules/sparse-6g holds 6442450944 bytes, but its CapsuleImageSize is 64\n"},
      {__LINE__,
       {"stage", "/capsules/sparse-2g", "/capsules/sparse-2g"},
       "capsule-stage: the capsules make an image of 4294967312 bytes; a file on FAT and the record's 32-bit image "
       "size hold at most 4294967295\n"},
      {__LINE__,
       {"stage", "--esp", "/missing", "/capsules/a"},
       "capsule-stage: opening the ESP folder /missing: No such file or directory\n"},
      {__LINE__,
       {"status", "--efivars", "/missing"},
       "capsule-stage: opening the efivars folder /missing: No such file or directory (efivarfs, where a system "
       "started through UEFI mounts it at /sys/firmware/efi/efivars)\n"},
  };
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    StageWorld World;
    // A staging is already pending in each row, so a refusal that had first removed or replaced
    // the old one would show in the snapshot.
    World.StageEarlier(8, 0, 0, {World.PutCapsule("old", Capsule(0x30, '\x33'))});
    World.PutCapsule("a", Capsule(0x40, '\x11'));
    // One byte short of the 28 of a capsule header.
    World.PutCapsule("short", Capsule(0x40, '\x11').substr(0, 27));
    // The third argument sets the size that the header claims: 0x41 is 65, one more than the 64
    // bytes of the file.
    World.PutCapsule("claims-more", Capsule(0x40, '\x11', 0x41));
    // Opening a FIFO to read normally waits for a writer, so a tool that opened it like a plain
    // file would hang this test instead of failing it.
    ASSERT_EQ(mkfifo(World.Real("/capsules/fifo").c_str(), 0600), 0);
    World.MakeFolder("/data");
    // resize_file extends the file with a hole, so the size costs hardly any disk space. The
    // header still claims 0x40 bytes, and the refusal names both sizes.
    std::filesystem::resize_file(World.Real(World.PutCapsule("sparse-6g", Capsule(0x40, '\x11').substr(0, 28))),
                                 6ull << 30);
    // Here the header claims 0x80000000 bytes, exactly the 2 GiB of the resized file. The capsule
    // passes its own size check, so only the sum of two of them is refused.
    std::filesystem::resize_file(World.Real(World.PutCapsule("sparse-2g", Capsule(28, '\x11', 0x80000000u))),
                                 2ull << 30);
    std::vector<std::string> Words = Test.Words;
    // The length alone marks the row built from 257 equal words; no other row comes near it.
    if (Words.size() == 257) Words[0] = "stage";
    const Files Before = World.Snapshot();
    ToolRun Run = World.Run(Words);
    EXPECT_EQ(Run.ExitStatus, Test.ExitStatus);
    // Nothing may be printed as done before the refusal is certain.
    EXPECT_EQ(Run.Output, "");
    EXPECT_EQ(Run.Errors, Test.Errors);
    EXPECT_EQ(World.Snapshot(), Before);
    // Equal snapshots would not reveal a change that was made and then undone, so the calls are
    // checked by name as well. A call that is not in this list counts as a change; a new one that
    // only looks has to be added.
    for (const std::string &Call : World.Os.Calls) {
      bool Looks = Call.rfind("Open", 0) == 0 || Call.rfind("Stat", 0) == 0 || Call.rfind("Read", 0) == 0 ||
                   Call.rfind("Close", 0) == 0 || Call.rfind("FileSystemType", 0) == 0 ||
                   Call.rfind("Lock", 0) == 0 || Call.rfind("ListFolder", 0) == 0 || Call.rfind("MountState", 0) == 0 ||
                   Call.rfind("Seek", 0) == 0;
      EXPECT_TRUE(Looks) << Call;
    }
  }
}

TEST(CapsuleStageRefusals, ForceTakesAFolderThatIsNotOnFat) {
  StageWorld World;
  World.MakeFolder("/data");
  ToolRun Run = World.Run({"stage", "--esp", "/data", "--force", World.PutCapsule("a", Capsule(0x40, '\x11'))});
  EXPECT_EQ(Run.ExitStatus, 0) << Run.Errors;
  // A single capsule is written as it is. The combined header is put in front only when there are
  // several, as in the last test of this file.
  EXPECT_EQ(ReadText(World.Real("/data/BIOS_094501.cap")), Capsule(0x40, '\x11'));
}

TEST(CapsuleStageEsp, IsTheFirstMountPointOnFatWithAnEfiFolder) {
  // FatFolders and EfiFolders are set apart from each other because a candidate must meet both
  // conditions; the rows leave out one or the other.
  struct Case {
    int Line;
    std::vector<std::string> FatFolders;
    std::vector<std::string> EfiFolders;  // each with an EFI folder
    std::string Chosen;                   // empty: none
  };
  // The first two rows fix the order of preference where several folders qualify. The last has FAT
  // and the EFI folder only in different places, so no folder is chosen.
  const Case Cases[] = {
      {__LINE__, {"/efi", "/boot/efi", "/boot"}, {"/efi", "/boot/efi", "/boot"}, "/efi"},
      {__LINE__, {"/boot/efi", "/boot"}, {"/boot/efi", "/boot"}, "/boot/efi"},
      {__LINE__, {"/efi", "/boot"}, {"/boot"}, "/boot"},              // /efi holds no EFI folder
      {__LINE__, {"/boot/efi"}, {"/efi", "/boot/efi"}, "/boot/efi"},  // /efi is not on FAT
      {__LINE__, {"/boot"}, {"/efi", "/boot/efi"}, ""},
  };
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    StageWorld World;
    // A new world already has /efi with an EFI folder in it. Without this removal the rows that
    // want /efi to lack one could not be set up.
    std::filesystem::remove_all(World.Real("/efi"));
    // All three exist in each row, so none is passed over just for being absent. Making /boot/efi
    // also puts a folder "efi" into /boot, which does not count as "EFI": the last row has /boot
    // on FAT and still finds no ESP.
    for (const std::string &Folder : {"/efi", "/boot/efi", "/boot"}) World.MakeFolder(Folder);
    for (const std::string &Folder : Test.EfiFolders) World.MakeFolder(Folder + "/EFI");
    World.Os.FatFolders = {Test.FatFolders.begin(), Test.FatFolders.end()};
    // A dry run is enough, since its first line already names the folder that a staging would
    // write to.
    ToolRun Run = World.Run({"stage", "--dry-run", World.PutCapsule("a", Capsule(0x40, '\x11'))});
    if (Test.Chosen.empty()) {
      EXPECT_EQ(Run.ExitStatus, 3);
      EXPECT_EQ(Run.Errors,
                "capsule-stage: found no ESP: none of /efi, /boot/efi or /boot is the root of a FAT file system "
                "holding an EFI folder; name the ESP with --esp\n");
    } else {
      EXPECT_EQ(Run.ExitStatus, 0) << Run.Errors;
      // 64 bytes is the one capsule's 0x40, with no header added.
      EXPECT_EQ(Run.Output.rfind("would write " + Test.Chosen + "/BIOS_094501.cap: 64 bytes\n", 0), 0u) << Run.Output;
    }
  }
}

// The built tool, on Linux's own calls, in plain folders.
TEST(CapsuleStageTool, StagesShowsAndCancelsInPlainFolders) {
  ToolRun Help = RunTool(CAPSULE_STAGE_TOOL, {"--help"});
  EXPECT_EQ(Help.ExitStatus, 0);
  EXPECT_EQ(Help.Output.rfind("Usage: capsule-stage stage [--esp DIR]", 0), 0u) << Help.Output;

  ScratchFolder Scratch;
  std::filesystem::create_directories(Scratch.File("esp"));
  std::filesystem::create_directories(Scratch.File("efivars"));
  std::string Capsule1 = Scratch.Write("one.cap", Capsule(0x40, '\x11'));
  std::string Capsule2 = Scratch.Write("two.cap", Capsule(0x60, '\x22'));
  // Plain folders are neither FAT nor efivarfs, so --force is needed for both. --state keeps the
  // tool's state file inside the scratch folder as well.
  const std::vector<std::string> Places = {"--esp", Scratch.File("esp"), "--force", "--efivars",
                                           Scratch.File("efivars"), "--state", Scratch.File("state")};
  auto Run = [&](std::vector<std::string> Words) {
    // The options go in after the command word, so Words must hold at least the command.
    Words.insert(Words.begin() + 1, Places.begin(), Places.end());
    return RunTool(CAPSULE_STAGE_TOOL, Words);
  };
  // A folder standing for efivarfs replaces no variable whole: a longer
  // record's tail must not stay behind the new one.
  Scratch.Write("efivars" + RecordPath.substr(Efivars.size()), std::string(300, 'x'));
  ToolRun Staged = Run({"stage", Capsule1, Capsule2});
  ASSERT_EQ(Staged.ExitStatus, 0) << Staged.Errors;
  // This run goes by the real clock, so the name has to be taken from the output. The + 1 skips
  // the backslash, and 15 characters are "BIOS_", six digits and ".cap".
  std::string Name = Staged.Output.substr(Staged.Output.find("\\BIOS_") + 1, 15);
  EXPECT_EQ(ReadText(Scratch.File("esp/" + Name)), CombinedHeader(2) + Capsule(0x40, '\x11') + Capsule(0x60, '\x22'));
  // Compared whole, so any of the 300 bytes written before would show: the new file is shorter, 4
  // bytes of attributes and 160 of data. 0xB0 is the size of header and capsules, 0x10 + 0x40 +
  // 0x60.
  EXPECT_EQ(ReadText(Scratch.File("efivars") + RecordPath.substr(Efivars.size())),
            VariableFile(Record("\\" + Name, 0xB0)));
  EXPECT_EQ(ReadText(Scratch.File("efivars") + FlagPath.substr(Efivars.size())), VariableFile(std::string(8, '\0')));
  // Status 0 is a pending staging. The same command gives 1 after the cancel, which shows that the
  // record is gone along with the file.
  EXPECT_EQ(Run({"status"}).ExitStatus, 0);
  ToolRun Cancelled = Run({"cancel"});
  EXPECT_EQ(Cancelled.ExitStatus, 0) << Cancelled.Errors;
  EXPECT_FALSE(std::filesystem::exists(Scratch.File("esp/" + Name)));
  EXPECT_EQ(Run({"status"}).ExitStatus, 1);
  // Without --force a folder that is not on FAT is refused.
  ToolRun Refused = RunTool(CAPSULE_STAGE_TOOL, {"stage", "--esp", Scratch.File("esp"), Capsule1});
  // The call above does not go through Run, because Places would bring --force with it.
  EXPECT_EQ(Refused.ExitStatus, 3);
  EXPECT_NE(Refused.Errors.find("is not on a FAT file system"), std::string::npos) << Refused.Errors;
}

}  // namespace
