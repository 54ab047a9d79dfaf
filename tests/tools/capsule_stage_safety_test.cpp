// SPDX-License-Identifier: BSD-2-Clause
// capsule-stage against what a busy or failing machine does to it: two runs
// at once, a kill at any call, capsules far larger than the memory it may
// use. After each, the record, when there is one, names a file of exactly the
// recorded size holding one whole staging, and no file of an earlier run is
// left behind.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <thread>

#include "tests/tools/stage_world.h"
#include "tools/capsule_stage/command_line.h"

namespace {

using namespace stage_world;
namespace fs = std::filesystem;

// The files in the ESP's root that a staging writes.
std::vector<std::string> StagingFiles(const Files &State) {
  std::vector<std::string> Found;
  for (const auto &File : State) {
    std::string Name = File.first.substr(File.first.rfind('/') + 1);
    if (File.first.rfind("/efi/BIOS_", 0) == 0 && File.first.find('/', 5) == std::string::npos) Found.push_back(Name);
  }
  return Found;
}

// The name and image size a record's variable file holds, read as the
// driver reads them.
void RecordFields(const std::string &VariableFile, std::string *Name, uint32_t *Size) {
  EXPECT_EQ(VariableFile.size(), 164u);
  *Size = 0;
  for (int Byte = 3; Byte >= 0; --Byte) *Size = *Size << 8 | static_cast<uint8_t>(VariableFile[16 + Byte]);
  Name->clear();
  for (size_t At = 36; At + 1 < VariableFile.size() && VariableFile[At] != '\0'; At += 2) *Name += VariableFile[At];
}

// A variable file created but never written, as a kill may leave it, holds
// no variable: efivarfs stores one only when the file is written.
bool ReadRecord(const Files &State, std::string *Name, uint32_t *Size) {
  auto Record = State.find(RecordPath);
  if (Record == State.end() || Record->second.empty()) return false;
  RecordFields(Record->second, Name, Size);
  return true;
}

// The promise after any run, however it ended: a record names a file in the
// ESP's root of exactly the recorded size holding one of Images whole, beside
// its flag; unless Leftovers are allowed (a killed run's), it is the only
// staging's file there, and without a record there is none. Returns the
// image staged, or "" when nothing is.
std::string ExpectWholeStaging(const Files &State, const std::vector<std::string> &Images, bool Leftovers = false) {
  std::string Name;
  uint32_t Size = 0;
  std::vector<std::string> Staged = StagingFiles(State);
  if (!ReadRecord(State, &Name, &Size)) {
    if (!Leftovers) EXPECT_TRUE(Staged.empty()) << Staged[0];
    return "";
  }
  // The record names its file with a leading backslash.
  Name = Name.substr(1);
  if (!Leftovers) EXPECT_EQ(Staged, std::vector<std::string>{Name});
  auto File = State.find("/efi/" + Name);
  if (File == State.end()) {
    ADD_FAILURE() << "the record names the missing file " << Name;
    return "";
  }
  EXPECT_EQ(File->second.size(), Size);
  EXPECT_NE(std::find(Images.begin(), Images.end(), File->second), Images.end()) << "a file of no staging";
  EXPECT_EQ(State.count(FlagPath), 1u) << "a record without its flag";
  return File->second;
}

// A second machine view on the same folders, as another process has it.
StandInSystem Beside(const StageWorld &World, int Second) {
  StandInSystem Other = World.Os;
  Other.Calls.clear();
  Other.Second = Second;
  Other.Yield = true;
  return Other;
}

TEST(CapsuleStageRace, RunsAtOnceEndWithOneWholeStagingAndTrueMessages) {
  struct Case {
    int Line;
    std::vector<std::string> Other;  // the second run's words
    int OtherSecond;                 // its clock's second: 1 is the first run's
  };
  const Case Cases[] = {
      {__LINE__, {"stage", "/capsules/b"}, 1},  // the same name
      {__LINE__, {"stage", "/capsules/b"}, 2},  // another name
      {__LINE__, {"cancel"}, 1},
      {__LINE__, {"status"}, 1},
  };
  const std::string A = CombinedHeader(2) + Capsule(0x40, '\x11') + Capsule(0x50, '\x12');
  const std::string B = Capsule(0x70, '\x22');
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    for (int Round = 0; Round < 60; ++Round) {
      SCOPED_TRACE(Round);
      StageWorld World;
      World.PutCapsule("a1", Capsule(0x40, '\x11'));
      World.PutCapsule("a2", Capsule(0x50, '\x12'));
      World.PutCapsule("b", B);
      // Every other round begins with a staging pending.
      if (Round % 2 == 1) World.StageEarlier(8, 0, 0, {World.PutCapsule("old", Capsule(0x30, '\x33'))});
      StandInSystem First = Beside(World, 1), Second = Beside(World, Test.OtherSecond);
      ToolRun Runs[2];
      auto Run = [](StandInSystem *Os, std::vector<std::string> Words, ToolRun *Result) {
        std::ostringstream Out, Err;
        Result->ExitStatus = RunCapsuleStage(*Os, Words, Out, Err);
        Result->Output = Out.str();
        Result->Errors = Err.str();
      };
      std::thread One(Run, &First, std::vector<std::string>{"stage", "/capsules/a1", "/capsules/a2"}, &Runs[0]);
      std::thread Two(Run, &Second, Test.Other, &Runs[1]);
      One.join();
      Two.join();

      Files After = World.Snapshot();
      EXPECT_EQ(Runs[0].ExitStatus, 0) << Runs[0].Errors;
      std::string Staged = ExpectWholeStaging(After, {A, B});
      for (const auto &File : After) EXPECT_EQ(File.first.find(".tmp"), std::string::npos) << File.first;
      // The run whose image stands there said so, with its size.
      std::string Name;
      uint32_t Size = 0;
      if (ReadRecord(After, &Name, &Size)) {
        const ToolRun &Winner = Staged == A ? Runs[0] : Runs[1];
        EXPECT_NE(Winner.Output.find("staged /efi/" + Name.substr(1) + ": " + std::to_string(Size) + " bytes"),
                  std::string::npos)
            << Winner.Output;
      } else {
        // Only a cancel that ran last leaves nothing, and said what it deleted.
        EXPECT_EQ(Test.Other[0], "cancel");
        EXPECT_NE(Runs[1].Output.find("deleted the record"), std::string::npos) << Runs[1].Output;
      }
      if (Test.Other[0] == "status") {
        // Status saw the state before the staging or after it, never between.
        EXPECT_NE(Runs[1].ExitStatus, 2) << Runs[1].Output;
        std::string Expected = Runs[1].ExitStatus == 1 ? "staging: none pending" : "staging: pending";
        EXPECT_NE(Runs[1].Output.find(Expected), std::string::npos) << Runs[1].Output;
      } else {
        EXPECT_EQ(Runs[1].ExitStatus, 0) << Runs[1].Errors;
      }
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// The same with the built tool in real processes, on Linux's clock.
TEST(CapsuleStageRace, ProcessesAtOnceEndWithOneWholeStaging) {
  ScratchFolder Scratch;
  fs::create_directories(Scratch.File("esp"));
  fs::create_directories(Scratch.File("efivars"));
  const std::string A = Capsule(0x40, '\x11'), B = Capsule(0x90, '\x22');
  std::string Places = " --esp " + Scratch.File("esp") + " --efivars " + Scratch.File("efivars") + " --state " +
                       Scratch.File("state") + " --force ";
  std::string Tool = ShellQuoted(CAPSULE_STAGE_TOOL);
  std::string PathA = Scratch.Write("a.cap", A), PathB = Scratch.Write("b.cap", B);
  const std::string Others[] = {"stage" + Places + PathB, "cancel" + Places};
  for (const std::string &Other : Others) {
    for (int Round = 0; Round < 20; ++Round) {
      SCOPED_TRACE(Other + " round " + std::to_string(Round));
      std::string Command = Tool + " stage" + Places + PathA + " >/dev/null 2>&1 & " + Tool + " " + Other +
                            " >/dev/null 2>&1 & wait";
      ASSERT_EQ(std::system(Command.c_str()), 0);
      std::vector<std::string> Left;
      for (const auto &Entry : fs::directory_iterator(Scratch.File("esp"))) {
        Left.push_back(Entry.path().filename().string());
      }
      std::string Record = ReadText(Scratch.File("efivars/") + RecordPath.substr(Efivars.size() + 1));
      if (Record.empty()) {
        EXPECT_TRUE(Left.empty()) << Left[0];
        continue;
      }
      std::string Name;
      uint32_t Size = 0;
      RecordFields(Record, &Name, &Size);
      ASSERT_EQ(Left, std::vector<std::string>{Name.substr(1)});
      std::string File = ReadText(Scratch.File("esp/" + Name.substr(1)));
      EXPECT_TRUE(File == A || File == B);
      EXPECT_EQ(File.size(), Size);
    }
  }
}

// The changing calls of a run, numbered from 1 among all its calls.
std::vector<size_t> ChangingCallNumbers(const std::vector<std::string> &Calls) {
  std::vector<size_t> Numbers;
  for (size_t Index = 0; Index < Calls.size(); ++Index) {
    const std::string &Call = Calls[Index];
    bool Changes = Call.rfind("Write", 0) == 0 || Call.rfind("Flush", 0) == 0 || Call.rfind("Rename", 0) == 0 ||
                   Call.rfind("Unlink", 0) == 0 || Call.rfind("SetFlags", 0) == 0 ||
                   (Call.rfind("Open", 0) == 0 && Call.find("/efi/") != std::string::npos);
    if (Changes) Numbers.push_back(Index + 1);
  }
  return Numbers;
}

TEST(CapsuleStageKill, AKillAtAnyCallLeavesAWholeStagingAndTheNextRunClearsUp) {
  struct Setup {
    int Line;
    bool Earlier;
    int Second;  // of the earlier staging at 09:45; 1 is the new one's name
  };
  const Setup Setups[] = {{__LINE__, false, 0}, {__LINE__, true, 0}, {__LINE__, true, 1}};
  const std::string Old = Capsule(0x30, '\x33');
  const std::string New = CombinedHeader(2) + Capsule(0x40, '\x11') + Capsule(0x60, '\x22');
  const std::string Next = Capsule(0x80, '\x44');
  const std::vector<std::string> Words = {"stage", "/capsules/a", "/capsules/b"};
  for (const Setup &Test : Setups) {
    SCOPED_TRACE(Test.Line);
    auto Prepare = [&](StageWorld &World) {
      if (Test.Earlier) World.StageEarlier(9, 45, Test.Second, {World.PutCapsule("old", Old)});
      World.PutCapsule("a", Capsule(0x40, '\x11'));
      World.PutCapsule("b", Capsule(0x60, '\x22'));
      World.PutCapsule("next", Next);
    };
    StageWorld CleanWorld;
    Prepare(CleanWorld);
    ASSERT_EQ(CleanWorld.Run(Words).ExitStatus, 0);
    const std::vector<size_t> KillPoints = ChangingCallNumbers(CleanWorld.Os.Calls);
    ASSERT_GT(KillPoints.size(), 5u);
    for (size_t Point : KillPoints) {
      for (size_t Kill : {Point, Point + 1}) {  // before the call, and just after it
        SCOPED_TRACE(CleanWorld.Os.Calls[Point - 1] + (Kill == Point ? ", killed before" : ", killed after"));
        StageWorld World;
        Prepare(World);
        pid_t Child = fork();
        ASSERT_GE(Child, 0);
        if (Child == 0) {
          World.Os.KillBefore = Kill;
          World.Run(Words);
          _exit(0);
        }
        int Status = 0;
        ASSERT_EQ(waitpid(Child, &Status, 0), Child);
        ASSERT_TRUE(WIFEXITED(Status));
        ExpectWholeStaging(World.Snapshot(), {Old, New}, true);

        // One more run, later: it stages whole and leaves nothing of the killed one.
        World.Os.Hour = 10;
        ToolRun After = World.Run({"stage", "/capsules/next"});
        EXPECT_EQ(After.ExitStatus, 0) << After.Errors;
        Files Final = World.Snapshot();
        EXPECT_EQ(ExpectWholeStaging(Final, {Next}), Next);
        for (const auto &File : Final) EXPECT_EQ(File.first.find(".tmp"), std::string::npos) << File.first;
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
}

// The largest resident size since the last reset, in bytes.
uint64_t PeakResident() {
  std::ifstream Status("/proc/self/status");
  for (std::string Line; std::getline(Status, Line);) {
    if (Line.rfind("VmHWM:", 0) == 0) return std::stoull(Line.substr(6)) * 1024;
  }
  return 0;
}

TEST(CapsuleStageMemory, StaysFlatForCapsulesOfAnySize) {
  StageWorld World;
  // Sparse: the sizes cost no disk, and a capsule read whole would cost memory.
  const uint64_t Huge = 3ull << 30, Large = 96ull << 20;
  fs::resize_file(World.Real(World.PutCapsule("huge", Capsule(28, '\x11', static_cast<uint32_t>(Huge)))), Huge);
  fs::resize_file(World.Real(World.PutCapsule("large", Capsule(28, '\x22', static_cast<uint32_t>(Large)))), Large);
  int Pipe[2];
  ASSERT_EQ(pipe(Pipe), 0);
  pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    std::ofstream("/proc/self/clear_refs") << "5";
    uint64_t Before = PeakResident();
    bool Ran = World.Run({"stage", "--dry-run", "/capsules/huge"}).ExitStatus == 0 &&
               World.Run({"stage", "/capsules/large"}).ExitStatus == 0;
    uint64_t Grown = Ran ? PeakResident() - Before : UINT64_MAX;
    ssize_t Written = write(Pipe[1], &Grown, sizeof(Grown));
    _exit(Written == sizeof(Grown) ? 0 : 1);
  }
  uint64_t Grown = 0;
  ASSERT_EQ(read(Pipe[0], &Grown, sizeof(Grown)), static_cast<ssize_t>(sizeof(Grown)));
  close(Pipe[0]);
  close(Pipe[1]);
  waitpid(Child, nullptr, 0);
  EXPECT_LT(Grown, 16ull << 20) << "the staging's peak memory grew by " << Grown << " bytes";
  EXPECT_EQ(fs::file_size(World.Real("/efi/BIOS_094501.cap")), Large);
}

}  // namespace
