// SPDX-License-Identifier: BSD-2-Clause
// capsule-stage's check that the driver started in this boot, from the
// variable it sets as efivarfs shows it.
#include "tools/capsule_stage/driver_presence.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "tests/tools/stage_world.h"

namespace {

using stage_world::Efivars;
using stage_world::RevisionFile;
using stage_world::RevisionPath;
using stage_world::StageWorld;

TEST(DriverPresence, PassesOnlyForTheDriversOwnVariable) {
  struct Case {
    int Line;
    std::string File;  // empty: none
    int OpenError;
    Verdict Result;
    std::string Reason;
  };
  const std::string &Ours = RevisionFile;
  const Case Cases[] = {
      {__LINE__, Ours, 0, Verdict::Pass, "CapsuleFileStore.efi revision 0x1004 started in this boot"},
      {__LINE__, "", 0, Verdict::Fail,
       "no " + RevisionPath +
           ": CapsuleFileStore.efi did not start in this boot, and nothing would hand a staging over"},
      {__LINE__, std::string("\x06\0\0\0\x03\x10\0\0", 8), 0, Verdict::Fail,
       "CapsuleFileStore.efi revision 0x1003 started in this boot, but this tool stages for revision 0x1004"},
      {__LINE__, std::string("\x07\0\0\0\x04\x10\0\0", 8), 0, Verdict::Fail,
       RevisionPath + " has attributes 0x00000007 and 4 bytes of data, not the driver's 0x00000006 and 4: something "
                      "else wrote it"},
      {__LINE__, Ours + std::string(4, '\0'), 0, Verdict::Fail,
       RevisionPath + " has attributes 0x00000006 and 8 bytes"},
      {__LINE__, Ours, EACCES, Verdict::Fail, "opening " + RevisionPath + ": Permission denied"},
  };
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    StageWorld World;
    std::filesystem::remove(World.Real(RevisionPath));
    if (!Test.File.empty()) World.Put(RevisionPath, Test.File);
    if (Test.OpenError != 0) World.Os.FailingCalls = {{"Open " + RevisionPath, Test.OpenError}};
    Folder Folder(World.Os);
    ASSERT_EQ(OpenFolder(World.Os, Efivars, &Folder), 0);
    CheckLine Line = CheckDriverPresence(World.Os, Folder);
    EXPECT_EQ(Line.Subject, "driver");
    EXPECT_EQ(Line.Result, Test.Result);
    EXPECT_EQ(Line.Reason.substr(0, Test.Reason.size()), Test.Reason);
  }
}

}  // namespace
