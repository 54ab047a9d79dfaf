// SPDX-License-Identifier: BSD-2-Clause
// capsule-stage stage: the bytes it writes, the order of its steps, and what
// a failure of any one operating system call leaves behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "tests/tools/stage_world.h"

namespace {

using namespace stage_world;

const std::string NewFile = "/efi/BIOS_094501.cap";  // the stand-in clock's name
const std::string EarlierFile = "/efi/BIOS_080000.cap";

// The number (from 1) of the Occurrence-th call logged as Call.
size_t CallNumber(const std::vector<std::string> &Calls, const std::string &Call, int Occurrence = 1) {
  // The short circuit counts Occurrence down on matching entries alone: for 3, two matches pass
  // and the third brings it to 0. The result is Index + 1 because the keys of Os.Failures count
  // calls from 1.
  for (size_t Index = 0; Index < Calls.size(); ++Index) {
    if (Calls[Index] == Call && --Occurrence == 0) return Index + 1;
  }
  // Zero is no valid call number, so callers can use it to mean the call was not made.
  return 0;
}

// Looks for .tmp at the very end of a path, so a name with .tmp in its middle does not count.
bool HasTemporaryFile(const Files &State) {
  return std::any_of(State.begin(), State.end(), [](const auto &File) {
    // The length test must come first. For a path of three characters, size() - 4 wraps round to
    // the value rfind returns for "not found", and the two would compare equal.
    return File.first.size() > 4 && File.first.rfind(".tmp") == File.first.size() - 4;
  });
}

// Pins the exact image for one capsule, for several, and for one that needs a combined header
// although it is alone, then compares the whole snapshot.
TEST(CapsuleStage, WritesTheImageAsTheDriverDoesAndBothVariables) {
  // Replaces the first four bytes of an ordinary capsule, so its length stays 0x40 and only its
  // start differs.
  const std::string Lspc = std::string("LSPC") + Capsule(0x40, '\x11').substr(4);  // begins like a combined header
  struct Case {
    // Holds the row's __LINE__, which SCOPED_TRACE prints, so a failure inside the shared loop
    // points to its row in the table.
    int Line;
    std::vector<std::string> Capsules;
    std::string Image;
  };
  const Case Cases[] = {
      {__LINE__, {Capsule(0x40, '\x11')}, Capsule(0x40, '\x11')},
      {__LINE__, {Capsule(28, '\x11')}, Capsule(28, '\x11')},  // a header and nothing more
      {__LINE__,
       {Capsule(0x40, '\x11'), Capsule(0x60, '\x22')},
       CombinedHeader(2) + Capsule(0x40, '\x11') + Capsule(0x60, '\x22')},
      // Alone it would read back as a combined image.
      {__LINE__, {Lspc}, CombinedHeader(1) + Lspc},
      {__LINE__, std::vector<std::string>(255, Capsule(28, '\x33')),
       [] {
         // The lambda is called on the spot to build the expected image: one header followed by
         // 255 capsules of 28 bytes, 7140 bytes after the header.
         std::string Image = CombinedHeader(255);
         for (int Index = 0; Index < 255; ++Index) Image += Capsule(28, '\x33');
         return Image;
       }()},
  };
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    StageWorld World;
    std::vector<std::string> Words = {"stage"};
    for (size_t Index = 0; Index < Test.Capsules.size(); ++Index) {
      // Capsules go on the command line in table order, and the expected image holds them in that
      // same order.
      Words.push_back(World.PutCapsule(std::to_string(Index) + ".cap", Test.Capsules[Index]));
    }
    ToolRun Run = World.Run(Words);
    EXPECT_EQ(Run.ExitStatus, 0) << Run.Errors;
    EXPECT_EQ(Run.Errors, "");
    EXPECT_EQ(Run.Output, "staged /efi/BIOS_094501.cap: " + std::to_string(Test.Image.size()) + " bytes; the record " +
                              RecordPath + " names \\BIOS_094501.cap\n");
    // The snapshot must equal this map entry for entry, so a stray or temporary file fails the
    // test as surely as a wrong byte does.
    const Files Expected = {
        {"/efi/EFI", "<folder>"},
        {"/efi/EFI/BOOT", "<folder>"},
        {NewFile, Test.Image},
        {RecordPath, VariableFile(Record("\\BIOS_094501.cap", Test.Image.size()))},
        {FlagPath, VariableFile(std::string(8, '\0'))},
    };
    EXPECT_EQ(World.Snapshot(), Expected);
  }
}

TEST(CapsuleStage, ImageWrittenInShortWritesIsWhole) {
  StageWorld World;
  // Neither capsule length is a multiple of 7: 0x40 is 9 * 7 + 1 and 0x61 is 13 * 7 + 6. A writer
  // that took a short write for a complete one would lose bytes here.
  World.Os.WriteLimit = 7;
  const std::string Image = CombinedHeader(2) + Capsule(0x40, '\x11') + Capsule(0x61, '\x22');
  ToolRun Run =
      World.Run({"stage", World.PutCapsule("a", Capsule(0x40, '\x11')), World.PutCapsule("b", Capsule(0x61, '\x22'))});
  EXPECT_EQ(Run.ExitStatus, 0) << Run.Errors;
  EXPECT_EQ(World.Snapshot()[NewFile], Image);
}

// The call log of a restaging, reduced to the steps that change something.
std::vector<std::string> ChangingCalls(const std::vector<std::string> &Calls) {
  // Works by exclusion: a call is kept unless it is known to change nothing. A new kind of call
  // therefore shows up in the expected step lists instead of being dropped silently.
  std::vector<std::string> Changing;
  for (const std::string &Call : Calls) {
    // An Open is left out even when it creates a file; the Write that follows stands for that
    // step.
    bool Opens = Call.rfind("Open ", 0) == 0;
    // These are prefixes, so Stat also covers StatAt.
    bool Reads = Call.rfind("Read", 0) == 0 || Call.rfind("Stat", 0) == 0 || Call.rfind("GetFlags", 0) == 0 ||
                 Call.rfind("FileSystemType", 0) == 0 || Call.rfind("Close", 0) == 0 || Call.rfind("Lock", 0) == 0 ||
                 Call.rfind("ListFolder", 0) == 0 || Call.rfind("MountState", 0) == 0 || Call.rfind("Seek", 0) == 0;
    // The state file for status comes after the commit; its own test follows it.
    bool State = Call.find(" /var/lib/") != std::string::npos;
    if (!Opens && !Reads && !State) Changing.push_back(Call);
  }
  return Changing;
}

// Compares the complete list of changing steps, so an extra, missing or reordered step fails.
TEST(CapsuleStage, RestagingCommitsBeforeItDeletesThePreviousFile) {
  struct Case {
    int Line;
    int Hour, Minute, Second;  // of the earlier staging
    std::vector<std::string> Steps;
  };
  const std::string Temporary = "/efi/BIOS_094501.tmp";
  // In both rows the image is written and flushed under the temporary name, renamed, and flushed
  // again with its folder before the record is written. A record can then not reach the disk ahead
  // of the file it names.
  const Case Cases[] = {
      // Another name: the record is replaced in one write, the older file deleted after it.
      {__LINE__,
       8,
       0,
       0,
       {"Write " + Temporary, "Flush " + Temporary, "Rename " + Temporary + " BIOS_094501.cap", "Flush " + NewFile,
        "Flush /efi", "SetFlags " + RecordPath, "Write " + RecordPath, "Unlink " + EarlierFile}},
      // The same second a day later: the record naming the file the rename
      // replaces is withdrawn first.
      {__LINE__,
       9,
       45,
       1,
       {"Write " + Temporary, "Flush " + Temporary, "SetFlags " + RecordPath, "Unlink " + RecordPath,
        "Rename " + Temporary + " BIOS_094501.cap", "Flush " + NewFile, "Flush /efi", "Write " + RecordPath}},
  };
  // The earlier capsule has 0x30 bytes and the new one 0x50, so a record left with the old size,
  // or a file left with the old bytes, cannot pass for the new staging.
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    StageWorld World;
    World.StageEarlier(Test.Hour, Test.Minute, Test.Second, {World.PutCapsule("old", Capsule(0x30, '\x33'))});
    ToolRun Run = World.Run({"stage", World.PutCapsule("new", Capsule(0x50, '\x44'))});
    EXPECT_EQ(Run.ExitStatus, 0) << Run.Errors;
    EXPECT_EQ(ChangingCalls(World.Os.Calls), Test.Steps);
    Files After = World.Snapshot();
    // Indexing the map adds an empty entry for a path it lacks, so a missing file fails as an
    // empty string. Absence has to be tested with count, as below.
    EXPECT_EQ(After[NewFile], Capsule(0x50, '\x44'));
    EXPECT_EQ(After[RecordPath], VariableFile(Record("\\BIOS_094501.cap", 0x50)));
    EXPECT_EQ(After.count(EarlierFile), 0u);
    EXPECT_FALSE(HasTemporaryFile(After));
    // The flag variable already holds its value and is not written again.
    EXPECT_EQ(CallNumber(World.Os.Calls, "Write " + FlagPath), 0u);
  }
}

// A previous file is deleted only if it is one the tool could have written itself. Each row breaks
// that in one way: a foreign name, a folder, a symbolic link, and a name with one digit where six
// belong.
TEST(CapsuleStage, ARecordOfAnotherKindIsReplacedAndItsFileLeftAlone) {
  struct Case {
    int Line;
    std::string Named;  // what the previous record names
    std::function<void(StageWorld &)> Put;
    std::string Said;  // on the output after the staging line
  };
  const std::string Replaced = ", which is not a file capsule-stage writes: the record is replaced and ";
  // The second and third rows use a name of the right form, so what stands at the path must
  // decide, not the name alone.
  const Case Cases[] = {
      {__LINE__, "\\vmlinuz", [](StageWorld &World) { World.Put("/efi/vmlinuz", "kernel"); },
       "the previous record named \\vmlinuz" + Replaced + "/efi/vmlinuz left alone\n"},
      {__LINE__, "\\BIOS_080000.cap", [](StageWorld &World) { World.MakeFolder(EarlierFile); },
       "the previous record named \\BIOS_080000.cap" + Replaced + EarlierFile + " left alone\n"},
      {__LINE__, "\\BIOS_080000.cap",
       [](StageWorld &World) { World.MakeLink(EarlierFile, World.Real(World.PutCapsule("kept", "kept"))); },
       "the previous record named \\BIOS_080000.cap" + Replaced + EarlierFile + " left alone\n"},
      {__LINE__, "\\BIOS_8.cap", [](StageWorld &World) { World.Put("/efi/BIOS_8.cap", "another tool's"); },
       "the previous record named \\BIOS_8.cap" + Replaced + "/efi/BIOS_8.cap left alone\n"},
  };
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    StageWorld World;
    World.Put(RecordPath, VariableFile(Record(Test.Named, 0x40)));
    Test.Put(World);
    // Taken after the row's file or folder is in place, so the comparison below covers it.
    Files Before = World.Snapshot();
    ToolRun Run = World.Run({"stage", World.PutCapsule("new", Capsule(0x50, '\x44'))});
    EXPECT_EQ(Run.ExitStatus, 0) << Run.Errors;
    EXPECT_EQ(Run.Output, "staged " + NewFile + ": 80 bytes; the record " + RecordPath +
                              " names \\BIOS_094501.cap\n" + Test.Said);
    Files After = World.Snapshot();
    // Walks the earlier state, so everything that stood there must still be there unchanged, apart
    // from the record. The new capsule file is not in Before and does not disturb the loop.
    for (const auto &File : Before) {
      if (File.first != RecordPath) EXPECT_EQ(After[File.first], File.second) << File.first;
    }
    EXPECT_EQ(After[RecordPath], VariableFile(Record("\\BIOS_094501.cap", 0x50)));
  }
}

// Mixes files that must go with some that merely look alike, and checks that the removals come
// before the staging line.
TEST(CapsuleStage, LeftoversOfInterruptedRunsAreRemovedFirst) {
  StageWorld World;
  World.StageEarlier(8, 0, 0, {World.PutCapsule("old", Capsule(0x30, '\x33'))});
  // The record names BIOS_080000.cap, so this file is an orphan even though it bears the name the
  // new staging is about to use.
  World.Put("/efi/BIOS_094501.cap", "an orphan under the new name");
  World.Put("/efi/BIOS_094501.tmp", "interrupted under the new name");
  World.Put("/efi/BIOS_070000.tmp", "interrupted");
  World.Put("/efi/BIOS_1.tmp", "not of the form");
  // Has the name of a capsule file but is a folder, so it must stay and go unmentioned in the
  // output.
  World.MakeFolder("/efi/BIOS_060000.cap");
  ToolRun Run = World.Run({"stage", World.PutCapsule("new", Capsule(0x50, '\x44'))});
  EXPECT_EQ(Run.ExitStatus, 0) << Run.Errors;
  // The leftovers are reported in name order, although they were put there in another.
  EXPECT_EQ(Run.Output,
            "removed leftover /efi/BIOS_070000.tmp (the temporary file of an interrupted run)\n"
            "removed leftover /efi/BIOS_094501.cap (a capsule file no record names)\n"
            "removed leftover /efi/BIOS_094501.tmp (the temporary file of an interrupted run)\n"
            "staged " + NewFile + ": 80 bytes; the record " + RecordPath + " names \\BIOS_094501.cap\n"
            "deleted the previous file " + EarlierFile + "\n");
  Files After = World.Snapshot();
  EXPECT_EQ(After[NewFile], Capsule(0x50, '\x44'));
  EXPECT_EQ(After["/efi/BIOS_1.tmp"], "not of the form");
  EXPECT_EQ(After["/efi/BIOS_060000.cap"], "<folder>");
  // The sum is 0 only when both files are gone.
  EXPECT_EQ(After.count("/efi/BIOS_070000.tmp") + After.count(EarlierFile), 0u);
  // A dry run only says what it would remove.
  World.Put("/efi/BIOS_070000.tmp", "interrupted");
  // Moves the clock on by one second. Otherwise the dry run would choose BIOS_094501.cap again,
  // the file now staged, and take the path for a replaced name.
  World.Os.Second = 2;
  ToolRun Dry = World.Run({"stage", "--dry-run", "/capsules/new"});
  // A search from position 0 that must return 0 tests the start of the output; the variable dumps
  // after these two lines are not compared here.
  EXPECT_EQ(Dry.Output.rfind("would remove leftover /efi/BIOS_070000.tmp (the temporary file of an interrupted "
                             "run)\nwould write /efi/BIOS_094502.cap: 80 bytes\n",
                             0),
            0u)
      << Dry.Output;
  EXPECT_EQ(World.Snapshot()["/efi/BIOS_070000.tmp"], "interrupted");
}

TEST(CapsuleStage, RefusesAStagingTheEspHasNoRoomFor) {
  struct Case {
    int Line;
    bool Earlier;
    uint64_t Free;
    std::string Errors;  // empty: staged
  };
  // The image rounds up to one cluster, and one more is slack.
  const uint64_t Block = StandInSystem::FatCluster;
  // --force goes past other checks, never past this one.
  const std::string Refused = "capsule-stage: a check failed, so nothing is staged\n";
  // The image of 80 bytes takes one cluster and the slack another, so 2 * Block is just enough and
  // one byte less is refused. Both amounts print as 8.2 kB, which is why the second row's message
  // shows the same figure twice.
  const Case Cases[] = {
      {__LINE__, false, 2 * Block, ""},
      {__LINE__, false, 2 * Block - 1,
       "capsule-stage: ESP /efi: has 8.2 kB free, and this staging needs 8.2 kB (the image of 80 bytes and the "
       "file system's slack)\n" + Refused},
      {__LINE__, true, 1000,
       "capsule-stage: ESP /efi: has 1.0 kB free, and this staging needs 8.2 kB (the image of 80 bytes and the "
       "file system's slack); the previous staging's file stays until the new one is committed: capsule-stage "
       "cancel frees its 4.1 kB first\n" + Refused},
  };
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    StageWorld World;
    if (Test.Earlier) World.StageEarlier(8, 0, 0, {World.PutCapsule("old", Capsule(0x30, '\x33'))});
    // Set after the earlier staging, so the limit applies to the run under test.
    World.Os.FreeBytes["/efi"] = Test.Free;
    Files Before = World.Snapshot();
    ToolRun Run = World.Run({"stage", "--force", World.PutCapsule("new", Capsule(0x50, '\x44'))});
    EXPECT_EQ(Run.Errors, Test.Errors);
    // Exit status 3 means a check refused before anything changed; 1 is used for a step that
    // failed later.
    EXPECT_EQ(Run.ExitStatus, Test.Errors.empty() ? 0 : 3);
    if (!Test.Errors.empty()) EXPECT_EQ(World.Snapshot(), Before);
  }
}

// A FIFO where a variable's file is expected is refused, never waited on.
TEST(CapsuleStage, RefusesASpecialFileWhereAVariableIsExpected) {
  // Both variables are tried, since each is looked at before the staging changes anything.
  for (const std::string &Path : {RecordPath, FlagPath}) {
    SCOPED_TRACE(Path);
    StageWorld World;
    // Opening a FIFO for reading normally blocks until a writer appears, so a plain open here
    // would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(World.Real(Path).c_str(), 0600), 0);
    ToolRun Run = World.Run({"stage", World.PutCapsule("new", Capsule(0x50, '\x44'))});
    EXPECT_EQ(Run.ExitStatus, 1);
    EXPECT_EQ(Run.Errors.rfind("capsule-stage: " + Path + " is not a regular file; nothing changed", 0), 0u)
        << Run.Errors;
    Files After = World.Snapshot();
    EXPECT_EQ(After.count(NewFile), 0u);
    EXPECT_FALSE(HasTemporaryFile(After));
  }
}

// What a staging may leave when a call fails: the new staging committed, the
// previous one as it was, or nothing staged; never a record that names a
// missing or partial file, never a temporary file; and an error naming the
// step whenever a step failed after the refusals.
void ExpectPromisedState(const Files &Before, const Files &Clean, const Files &After, const ToolRun &Run,
                         const std::string &Call, int Error) {
  EXPECT_FALSE(HasTemporaryFile(After));
  // Success despite a failed call is accepted, but only with the very state a clean run leaves.
  if (Run.ExitStatus == 0) {
    EXPECT_EQ(After, Clean);  // the failure did not matter
    return;
  }
  EXPECT_EQ(Run.Errors.rfind("capsule-stage: ", 0), 0u) << Run.Errors;
  if (Run.ExitStatus == 3) {
    EXPECT_EQ(After, Before);  // refused before anything changed
    return;
  }
  EXPECT_EQ(Run.ExitStatus, 1);
  // Takes the second word of the log line. "Rename /efi/BIOS_094501.tmp BIOS_094501.cap" gives
  // "/efi/BIOS_094501.tmp"; with no further space, the whole rest is the path.
  std::string Path = Call.substr(Call.find(' ') + 1);
  Path = Path.substr(0, Path.find(' '));
  EXPECT_NE(Run.Errors.find(Path), std::string::npos) << Run.Errors;
  EXPECT_NE(Run.Errors.find(strerror(Error)), std::string::npos) << Run.Errors;
  auto Record = After.find(RecordPath);
  // The record decides which state is promised. If it equals the clean run's, the staging is
  // committed and the new file must be whole, while the previous file may still be there.
  if (Record != After.end() && Record->second == Clean.at(RecordPath)) {
    EXPECT_EQ(After.at(NewFile), Clean.at(NewFile));
    EXPECT_NE(Run.Errors.find("; the staging is committed\n"), std::string::npos) << Run.Errors;
  } else if (Record != After.end()) {
    // Any other record must be the previous one, and then the entire state must be as it was, with
    // no new capsule file left over.
    EXPECT_EQ(After, Before);
    EXPECT_NE(Before.count(RecordPath), 0u) << "a record that names no file staged";
  } else {
    // Nothing staged: what is left was there before, byte for byte.
    for (const auto &File : After)
      EXPECT_EQ(File.second, Before.count(File.first) ? Before.at(File.first) : "(new)") << File.first;
    // Two wordings are right here: the first when the old record was already withdrawn, the second
    // when there was no record to begin with.
    bool Said = Run.Errors.find("nothing is staged") != std::string::npos ||
                Run.Errors.find("; nothing changed\n") != std::string::npos;
    EXPECT_TRUE(Said) << Run.Errors;
  }
}

// Fails every call of a clean run in turn, one per fresh world, and leaves the judgement to
// ExpectPromisedState.
TEST(CapsuleStage, AFailureAtAnyCallLeavesWhatTheOrderPromises) {
  struct Setup {
    int Line;
    bool Earlier;
    int Second;  // of the earlier staging at 09:45; 1 is the new one's name
    bool KeepsFlags;
  };
  const Setup Setups[] = {
      {__LINE__, false, 0, true}, {__LINE__, true, 0, true},  {__LINE__, true, 1, true},
      {__LINE__, true, 0, false}, {__LINE__, true, 1, false},
  };
  for (const Setup &Test : Setups) {
    SCOPED_TRACE(Test.Line);
    auto Prepare = [&](StageWorld &World) {
      // The last two rows stand for a file system without file flags, so the immutable folders are
      // cleared to match.
      World.Os.KeepsFlags = Test.KeepsFlags;
      if (!Test.KeepsFlags) World.Os.ImmutableFolders.clear();
      if (Test.Earlier) World.StageEarlier(9, 45, Test.Second, {World.PutCapsule("old", Capsule(0x30, '\x33'))});
      World.PutCapsule("a", Capsule(0x40, '\x11'));
      World.PutCapsule("b", Capsule(0x60, '\x22'));
    };
    const std::vector<std::string> Words = {"stage", "/capsules/a", "/capsules/b"};
    StageWorld CleanWorld;
    Prepare(CleanWorld);
    ASSERT_EQ(CleanWorld.Run(Words).ExitStatus, 0);
    const Files Clean = CleanWorld.Snapshot();
    const std::vector<std::string> Calls = CleanWorld.Os.Calls;

    std::map<std::string, int> Outcomes;
    // Numbers start at 1 to match the keys of Failures, hence Calls[Number - 1] for the name of
    // the call.
    for (size_t Number = 1; Number <= Calls.size(); ++Number) {
      SCOPED_TRACE(Calls[Number - 1]);
      StageWorld World;
      Prepare(World);
      const Files Before = World.Snapshot();
      int Error = SweepError(Calls[Number - 1]);
      World.Os.Failures = {{Number, Error}};
      ToolRun Run = World.Run(Words);
      ExpectPromisedState(Before, Clean, World.Snapshot(), Run, Calls[Number - 1], Error);
      // Sorts by exit status first, then by the message. "previous kept" is what remains, so it
      // also counts runs that changed nothing when no earlier staging existed.
      ++Outcomes[Run.ExitStatus != 1                                         ? "exit " + std::to_string(Run.ExitStatus)
                 : Run.Errors.find("committed") != std::string::npos         ? "committed"
                 : Run.Errors.find("nothing is staged") != std::string::npos ? "nothing staged"
                                                                             : "previous kept"];
    }
    // Every kind of outcome the setup allows happened somewhere in the sweep;
    // after the commit only the previous file's deletion is left to fail.
    if (Test.Earlier) EXPECT_GT(Outcomes["committed"], 0);
    EXPECT_GT(Outcomes["exit 3"], 0);
    // With an earlier staging under another name, its record holds until the new one replaces it.
    // With the same name it is withdrawn before the rename, and with none there is nothing to
    // keep, so those rows must reach "nothing staged".
    EXPECT_GT(Outcomes[Test.Earlier && Test.Second == 0 ? "previous kept" : "nothing staged"], 0);
  }
}

// Where the sweep accepts any promised state, this test fixes the exact message, exit status and
// remaining files for chosen steps.
TEST(CapsuleStage, EachFailingStepIsNamedAndLeavesItsState) {
  enum Left { PreviousKept, NothingStaged, Committed, Staged };
  struct Case {
    int Line;
    int EarlierSecond;                                 // the earlier staging's, at 08:00 (0) or 09:45 (1)
    // One error number serves all the failures of a row. The occurrence matters because the same
    // call can be logged several times in a run.
    std::vector<std::pair<std::string, int>> Failing;  // a call's log line and its occurrence
    int Error;
    int ExitStatus;
    std::string Errors;
    Left State;
  };
  const std::string Temporary = "/efi/BIOS_094501.tmp";
  const std::string Kept = "; nothing changed, the previous record stays\n";
  // Rows with 0 have an earlier staging under another name, so a failure before the commit keeps
  // it. Rows with 1 share the new file's name, so the record is withdrawn first and a later
  // failure finds it gone.
  const Case Cases[] = {
      {__LINE__, 0, {{"Write " + Temporary, 1}}, ENOSPC, 1,
       "capsule-stage: writing the image to " + Temporary + ": No space left on device" + Kept, PreviousKept},
      {__LINE__, 0, {{"Flush " + Temporary, 1}}, EIO, 1,
       "capsule-stage: flushing " + Temporary + ": Input/output error" + Kept, PreviousKept},
      {__LINE__, 0, {{"Rename " + Temporary + " BIOS_094501.cap", 1}}, EXDEV, 1,
       "capsule-stage: renaming " + Temporary + " to BIOS_094501.cap: Invalid cross-device link" + Kept,
       PreviousKept},
      {__LINE__, 0, {{"Flush /efi", 1}}, EIO, 1,
       "capsule-stage: flushing the folder /efi: Input/output error" + Kept, PreviousKept},
      // The immutable flag of the record kept it from being replaced.
      {__LINE__, 0, {{"SetFlags " + RecordPath, 1}}, EPERM, 1,
       "capsule-stage: clearing the immutable flag of " + RecordPath + ": Operation not permitted" + Kept,
       PreviousKept},
      {__LINE__, 0, {{"Write " + RecordPath, 1}}, ENOSPC, 1,
       "capsule-stage: writing " + RecordPath + ": No space left on device" + Kept, PreviousKept},
      // The write failed, and what holds could not be read back: the file stays.
      {__LINE__, 0, {{"Write " + RecordPath, 1}, {"StatAt " + RecordPath, 2}}, EIO, 1,
       "capsule-stage: writing " + RecordPath + ": Input/output error; the record could not be read back and may "
       "name \\BIOS_094501.cap, so " + NewFile + " stays\n",
       PreviousKept},
      // Close reported a failure after the record was stored: read back, it is the commit.
      {__LINE__, 0, {{"Close " + RecordPath, 3}}, EIO, 0, "", Staged},
      {__LINE__, 1, {{"Rename " + Temporary + " BIOS_094501.cap", 1}}, EIO, 1,
       "capsule-stage: renaming " + Temporary + " to BIOS_094501.cap: Input/output error; the record of the "
       "replaced file is withdrawn, so nothing is staged\n",
       NothingStaged},
      {__LINE__, 1, {{"Unlink " + RecordPath, 1}}, EIO, 1,
       "capsule-stage: withdrawing the record of the file to be replaced: deleting " + RecordPath +
           ": Input/output error" + Kept,
       PreviousKept},
      {__LINE__, 0, {{"Unlink " + EarlierFile, 1}}, EIO, 1,
       "capsule-stage: deleting the previous file " + EarlierFile + ": Input/output error; the staging is committed\n",
       Committed},
  };
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    auto Prepare = [&](StageWorld &World) {
      World.StageEarlier(Test.EarlierSecond ? 9 : 8, Test.EarlierSecond ? 45 : 0, Test.EarlierSecond,
                         {World.PutCapsule("old", Capsule(0x30, '\x33'))});
      World.PutCapsule("new", Capsule(0x50, '\x44'));
    };
    StageWorld CleanWorld;
    Prepare(CleanWorld);
    CleanWorld.Run({"stage", "/capsules/new"});
    // Each failure is found in the calls of a run with the failures before it.
    std::map<size_t, int> Failures;
    // A failure changes the calls that follow it, so a number taken from a clean run could hit the
    // wrong call. For the row with two failures, the second StatAt is looked up in a run whose
    // record write has already failed.
    for (const auto &[Call, Occurrence] : Test.Failing) {
      StageWorld Probe;
      Prepare(Probe);
      Probe.Os.Failures = Failures;
      Probe.Run({"stage", "/capsules/new"});
      size_t Number = CallNumber(Probe.Os.Calls, Call, Occurrence);
      // A number of 0 would match no call, and the run would then go through without the intended
      // failure.
      ASSERT_NE(Number, 0u) << Call;
      Failures[Number] = Test.Error;
    }
    StageWorld World;
    Prepare(World);
    const Files Before = World.Snapshot();
    World.Os.Failures = Failures;
    ToolRun Run = World.Run({"stage", "/capsules/new"});
    EXPECT_EQ(Run.ExitStatus, Test.ExitStatus);
    EXPECT_EQ(Run.Errors, Test.Errors);
    Files After = World.Snapshot();
    // With the same second, the old and the new staging share one path, so OldFile is NewFile.
    std::string OldFile = Test.EarlierSecond ? NewFile : EarlierFile;
    switch (Test.State) {
      case PreviousKept:
        // The file that may still be named stays; a record naming the old one
        // stays with the old file.
        if (Test.Failing.size() == 1) {
          EXPECT_EQ(After, Before);
        } else {
          EXPECT_EQ(After[RecordPath], Before.at(RecordPath));
          EXPECT_EQ(After[OldFile], Before.at(OldFile));
          EXPECT_EQ(After[NewFile], Capsule(0x50, '\x44'));
        }
        break;
      case NothingStaged:
        // The file of the withdrawn record may stay, as it was.
        EXPECT_EQ(After.count(RecordPath), 0u);
        EXPECT_EQ(After[OldFile], Before.at(OldFile));
        break;
      case Committed:
        EXPECT_EQ(After[RecordPath], VariableFile(Record("\\BIOS_094501.cap", 0x50)));
        EXPECT_EQ(After[NewFile], Capsule(0x50, '\x44'));
        // The deletion that failed was the last step, so the old capsule is still whole beside the
        // new staging.
        EXPECT_EQ(After[OldFile], Capsule(0x30, '\x33'));
        break;
      case Staged:
        // The clean run had the same setup, so its snapshot is the full expected result.
        EXPECT_EQ(After, CleanWorld.Snapshot());
        break;
    }
    EXPECT_FALSE(HasTemporaryFile(After));
  }
}

TEST(CapsuleStage, DryRunPrintsWhatItWouldWriteAndTouchesNothing) {
  StageWorld World;
  World.StageEarlier(8, 0, 0, {World.PutCapsule("old", Capsule(0x30, '\x33'))});
  const Files Before = World.Snapshot();
  ToolRun Run = World.Run({"stage", "--dry-run", World.PutCapsule("new", Capsule(0x50, '\x44'))});
  EXPECT_EQ(Run.ExitStatus, 0);
  EXPECT_EQ(Run.Errors, "");
  // The size 80 is 0x50, stored low byte first at offset 12 of the data. The name starts at offset
  // 32 with two bytes per character, so its 16 characters, backslash included, fill exactly two
  // rows of 16 bytes.
  EXPECT_EQ(
      Run.Output,
      "would write /efi/BIOS_094501.cap: 80 bytes\n"
      "would write " +
          FlagPath +
          ": attributes 0x00000007, 8 bytes of data\n"
          "  00 00 00 00 00 00 00 00\n"
          "would write " +
          RecordPath +
          ": attributes 0x00000007, 160 bytes of data\n"
          "  00 00 00 00 00 00 00 00 00 00 00 00 50 00 00 00\n"
          "  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
          "  5C 00 42 00 49 00 4F 00 53 00 5F 00 30 00 39 00\n"
          "  34 00 35 00 30 00 31 00 2E 00 63 00 61 00 70 00\n" +
          [] {
            // The data has 160 bytes, or ten rows; four are spelled out above and these six are
            // the zeros after the name.
            std::string Zeros;
            for (int Line = 0; Line < 6; ++Line) Zeros += "  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n";
            return Zeros;
          }() +
          "would delete the previous file /efi/BIOS_080000.cap\n");
  EXPECT_EQ(World.Snapshot(), Before);
  // The equal snapshots would not reveal a file written and then removed again; the call log
  // would.
  EXPECT_TRUE(ChangingCalls(World.Os.Calls).empty());
}

}  // namespace
