// SPDX-License-Identifier: BSD-2-Clause
// A save first withdraws the hand-off record that may name the file it is
// about to replace; a record read whole that names another file stays, and
// without a record nothing is deleted.
#include <cstring>

#include "service/hand_off_variables.h"
#include "tests/reliability/reliability_platform.h"

namespace {

using namespace reliability;

Bytes RecordNaming(const std::u16string &Name) {
  Bytes Record(sizeof(DiskCapsuleRecord), 0);
  memcpy(Record.data() + offsetof(DiskCapsuleRecord, FileName), Name.c_str(), (Name.size() + 1) * sizeof(CHAR16));
  return Record;
}

TEST(RecordWithdrawal, OnlyARecordNamingAnotherFileSurvivesASave) {
  Bytes Unusable = RecordNaming(u"\\BIOS_094501.cap");
  Unusable[0] = 1;  // Reserved1 set: retrieval refuses it
  struct Case {
    int Line;
    Bytes Record;  // empty: none
    bool Kept;
  };
  const Case Cases[] = {
      {__LINE__, RecordNaming(u"\\BIOS_094501.cap"), false},  // the file being replaced
      {__LINE__, RecordNaming(u"\\BIOS_230507.cap"), true},   // another day's file
      {__LINE__, RecordNaming(u"\\BIOS_094501.ca"), true},
      {__LINE__, Unusable, false},
      {__LINE__, Bytes(20, 0), false},  // too short to name anything
      {__LINE__, {}, false},
  };
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    Platform P;
    P.StartEnabled();
    ASSERT_EQ(P.Request(RequestPrepareNew), EFI_SUCCESS);
    if (!Test.Record.empty()) {
      P.Sim.Variables().Put(RecordVariable, CapsuleVariableGuid, CapsuleVariableAttributes, Test.Record);
    }
    UINTN SetsBefore = P.Sim.Variables().SetFaults().CallCount();
    EXPECT_EQ(P.Save({MakeCapsule(0x40, 1)}), EFI_SUCCESS);
    // Only a record that goes costs a SetVariable.
    bool Deleted = !Test.Record.empty() && !Test.Kept;
    EXPECT_EQ(P.Sim.Variables().SetFaults().CallCount() - SetsBefore, Deleted ? 1u : 0u);
    const SimulatedVariables::Variable *Left = P.Sim.Variables().Find(RecordVariable, CapsuleVariableGuid);
    EXPECT_EQ(Left != nullptr, Test.Kept);
    if (Left != nullptr) EXPECT_EQ(Left->Data, Test.Record);
    EXPECT_TRUE(P.Sim.Faults().empty());
  }
}

TEST(RecordWithdrawal, ASaveThatCannotWithdrawTheRecordLeavesTheFileAlone) {
  Platform P;
  P.StartEnabled();
  ASSERT_EQ(P.Request(RequestPrepareNew), EFI_SUCCESS);
  ASSERT_EQ(P.Save({MakeCapsule(0x40, 1)}), EFI_SUCCESS);
  ASSERT_EQ(P.Request(RequestCommit), EFI_SUCCESS);
  Bytes Committed = *P.Disk.File(u"\\BIOS_094501.cap");
  P.Sim.Variables().SetFaults().Arm(1, EFI_WRITE_PROTECTED);
  EXPECT_EQ(P.Save({MakeCapsule(0x50, 2)}), EFI_WRITE_PROTECTED);
  EXPECT_EQ(*P.Disk.File(u"\\BIOS_094501.cap"), Committed);
  ASSERT_NE(P.Sim.Variables().Find(RecordVariable, CapsuleVariableGuid), nullptr);
  std::vector<Bytes> Loaded;
  P.Reset();
  P.StartEnabled();
  ASSERT_EQ(P.Request(RequestLocateStored), EFI_SUCCESS);
  ASSERT_EQ(P.Load(4, &Loaded), EFI_SUCCESS);
  EXPECT_EQ(Loaded, std::vector<Bytes>{MakeCapsule(0x40, 1)});
}

}  // namespace
