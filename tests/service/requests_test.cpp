// SPDX-License-Identifier: BSD-2-Clause
// The request dispatcher and the operations' common refusals.
#include <cstring>

#include "service/service_operations.h"
#include "tests/service/service_fixture.h"

namespace {

// Drives the request codes and the file operations against the simulated firmware and checks what
// they return, store and touch. A typical test builds the fixture with its volumes, record and
// enabler, starts the driver, clears the call log and then makes one request, so that the log
// holds only what that request did. Where a request must have no effect, StateOf takes the
// instance's fields before and after it and ExpectSameState compares them, while variables, files
// and service calls are checked beside them. The order of calls under test is enable, then prepare
// or locate, then save or commit, with tests for the steps made too early.
const std::u16string TimeName = u"\\BIOS_094501.cap";  // the fixture's clock stands at 09:45:01

// Instance fields a refused or empty request must leave alone.
struct InstanceState {
  BOOLEAN Enabled, Connected;
  VOID *Volume, *CapsuleFile, *Image;
  UINTN ImageSize;
  // The whole name buffer, not the text up to the NUL, so that a change behind the terminator is
  // noticed too.
  Bytes Name;
};

// Pointers are copied as values: a state tells whether the instance points elsewhere, not whether
// the file or image behind a pointer changed. Tests that care about contents read the volume as
// well.
InstanceState StateOf(const CapsuleFileStoreInstance &Instance) {
  const UINT8 *Name = reinterpret_cast<const UINT8 *>(Instance.FileName);
  return {Instance.Enabled,     Instance.Connected, Instance.Volume,
          Instance.CapsuleFile, Instance.Image,     Instance.ImageSize,
          Bytes(Name, Name + FileNameBufferSize)};
}

// Uses EXPECT, not ASSERT, so one run reports all the fields that differ.
void ExpectSameState(const InstanceState &A, const InstanceState &B) {
  EXPECT_EQ(A.Enabled, B.Enabled);
  EXPECT_EQ(A.Connected, B.Connected);
  EXPECT_EQ(A.Volume, B.Volume);
  EXPECT_EQ(A.CapsuleFile, B.CapsuleFile);
  EXPECT_EQ(A.Image, B.Image);
  EXPECT_EQ(A.ImageSize, B.ImageSize);
  EXPECT_EQ(A.Name, B.Name);
}

TEST(Requests, CodesWithoutEffectSucceedAndChangeNothingEvenBeforeEnable) {
  const struct {
    int Line;
    // The last two rows are the limits of INT32. The minimum is written as -0x7FFFFFFF - 1 because
    // 0x80000000 is an unsigned literal, and negating it would give a positive number.
    INT64 Code;
  } Cases[] = {{__LINE__, 5}, {__LINE__, 6}, {__LINE__, 10}, {__LINE__, -1}, {__LINE__, -9}, {__LINE__, 0x7FFFFFFF},
               {__LINE__, -0x7FFFFFFF - 1}};
  for (const auto &Case : Cases) {
    SCOPED_TRACE(testing::Message() << "line " << Case.Line);
    ServiceFixture F;
    F.AddVolume(1);
    // A stored record makes a wrong dispatch visible: locating the stored file would use it up,
    // and the check below would find it missing.
    F.PutRecord(MakeRecord(TimeName, 0));
    ASSERT_EQ(F.StartDriver(), EFI_SUCCESS);
    InstanceState Before = StateOf(F.Instance());
    F.Sim.Calls().Clear();
    EXPECT_EQ(F.Request(Case.Code), EFI_SUCCESS);
    ExpectSameState(StateOf(F.Instance()), Before);
    EXPECT_TRUE(F.Sim.Calls().All().empty());
    EXPECT_NE(F.Variable(HandOffRecordName), nullptr);
    EXPECT_TRUE(F.Sim.Volumes()[0].FileNames().empty());
  }
}

// Volume, file, record and enabler are all in place, so the missing enable is the only ground for
// refusal. The record matters most here: without one, RequestLocateStored gives EFI_UNSUPPORTED
// even when enabled, and the test could not tell the two apart.
TEST(Requests, RequestsThatNeedTheServiceEnabledRefuseAndDoNothing) {
  const struct {
    int Line;
    INT64 Code;
  } Cases[] = {{__LINE__, RequestLocateStored}, {__LINE__, RequestPrepareNew}, {__LINE__, RequestCommit}};
  for (const auto &Case : Cases) {
    SCOPED_TRACE(testing::Message() << "line " << Case.Line);
    ServiceFixture F;
    SimulatedVolume &Volume = F.AddVolume(1);
    Volume.PutFile(TimeName, MakeCapsule(0x40, 1));
    F.PutRecord(MakeRecord(TimeName, 0x40));
    F.InstallEnabler();  // present, but RequestEnable was never made
    ASSERT_EQ(F.StartDriver(), EFI_SUCCESS);
    InstanceState Before = StateOf(F.Instance());
    F.Sim.Calls().Clear();
    EXPECT_EQ(F.Request(Case.Code), EFI_UNSUPPORTED);
    ExpectSameState(StateOf(F.Instance()), Before);
    EXPECT_TRUE(F.Sim.Calls().All().empty());
    // Covers both ways to lose the record: locating deletes it, and a commit without a save would
    // store ImageSize 0 where 0x40 stands.
    EXPECT_EQ(*F.Variable(HandOffRecordName), MakeRecord(TimeName, 0x40));
    EXPECT_EQ(F.Variable(HandOffFlagName), nullptr);
    EXPECT_EQ(Volume.FileNames().size(), 1u);
    EXPECT_EQ(Volume.Calls(FileOperation::OpenVolume), 0u);
  }
}

// A failed enable is not final: the same request succeeds once the enabler is installed. The query
// by itself does not change the outcome, it answers from what the last enable achieved.
TEST(Requests, EnableLocatesTheEnablerOnceAndQueryEnabledFollowsIt) {
  ServiceFixture F;
  ASSERT_EQ(F.StartDriver(), EFI_SUCCESS);
  EXPECT_EQ(F.Request(RequestQueryEnabled), EFI_UNSUPPORTED);
  EXPECT_EQ(F.Request(RequestEnable), EFI_UNSUPPORTED);  // no enabler yet
  EXPECT_FALSE(F.Instance().Enabled);
  EXPECT_EQ(F.Request(RequestQueryEnabled), EFI_UNSUPPORTED);

  F.InstallEnabler();
  EXPECT_EQ(F.Request(RequestEnable), EFI_SUCCESS);
  EXPECT_TRUE(F.Instance().Enabled);
  EXPECT_EQ(F.Request(RequestQueryEnabled), EFI_SUCCESS);

  F.Sim.Calls().Clear();
  EXPECT_EQ(F.Request(RequestEnable), EFI_SUCCESS);
  // Once enabled, a repeated request succeeds without another lookup.
  EXPECT_TRUE(F.Sim.Calls().Of(Service::LocateProtocol).empty());
}

// Codes 2, 4 and 7 give the same answer at each stage, which depends on the open capsule file and
// not on whether a file exists on the volume.
TEST(Requests, QueryFileFollowsTheOpenCapsuleFile) {
  ServiceFixture F;
  F.AddVolume(1);
  F.StartEnabled();
  for (INT64 Code : {2, 4, 7}) EXPECT_EQ(F.Request(Code), EFI_UNSUPPORTED) << Code;
  ASSERT_EQ(F.Request(RequestPrepareNew), EFI_SUCCESS);
  // Preparing has already created the file on the volume, but leaves no capsule file open in the
  // instance; that comes with the save.
  for (INT64 Code : {2, 4, 7}) EXPECT_EQ(F.Request(Code), EFI_UNSUPPORTED) << Code;
  ASSERT_EQ(F.Save({MakeCapsule(0x40, 1)}), EFI_SUCCESS);
  for (INT64 Code : {2, 4, 7}) EXPECT_EQ(F.Request(Code), EFI_SUCCESS) << Code;
  ASSERT_EQ(F.Store->DeleteCapsuleFile(F.Store), EFI_SUCCESS);
  for (INT64 Code : {2, 4, 7}) EXPECT_EQ(F.Request(Code), EFI_UNSUPPORTED) << Code;
  EXPECT_EQ(F.Store->DeleteCapsuleFile(F.Store), EFI_UNSUPPORTED);
  EXPECT_TRUE(F.Sim.Volumes()[0].FileNames().empty());
  EXPECT_EQ(F.Sim.Volumes().OpenFileCount(), 0u);
}

// EFI_FILE_PROTOCOL.Delete closes the handle even when it returns EFI_WARN_DELETE_FAILURE. The
// instance must therefore drop its pointer on this status too, or the next operation would use a
// closed handle. The code is a warning, so EFI_ERROR is false for it, and the caller gets it
// unchanged.
TEST(Requests, DeleteClearsTheFileEvenWhenTheFileSystemCouldNotDeleteIt) {
  ServiceFixture F;
  SimulatedVolume &Volume = F.AddVolume(1);
  F.StartEnabled();
  ASSERT_EQ(F.Request(RequestPrepareNew), EFI_SUCCESS);
  ASSERT_EQ(F.Save({MakeCapsule(0x40, 1)}), EFI_SUCCESS);
  Volume.Fail(FileOperation::Delete, 1, EFI_WARN_DELETE_FAILURE);
  EXPECT_EQ(F.Store->DeleteCapsuleFile(F.Store), EFI_WARN_DELETE_FAILURE);
  EXPECT_EQ(F.Instance().CapsuleFile, nullptr);
  EXPECT_EQ(F.Sim.Volumes().OpenFileCount(), 0u);
  EXPECT_EQ(F.Store->DeleteCapsuleFile(F.Store), EFI_UNSUPPORTED);
  EXPECT_TRUE(F.Sim.Faults().empty());
}

// The file is on the volume, but only the record can name it. As the record is read before devices
// are connected, its absence ends the request without any service call.
TEST(Requests, LocateStoredWithoutARecordConnectsNothing) {
  ServiceFixture F;
  F.AddVolume(1).PutFile(TimeName, MakeCapsule(0x40, 1));
  F.StartEnabled();
  F.Sim.Calls().Clear();
  EXPECT_EQ(F.Request(RequestLocateStored), EFI_UNSUPPORTED);
  EXPECT_TRUE(F.Sim.Calls().All().empty());
  EXPECT_FALSE(F.Instance().Connected);
  EXPECT_EQ(F.Instance().Volume, nullptr);
}

// The record goes although the search fails, so a later boot does not search again for a file that
// is gone. The name was taken over before the search and stays in the buffer, while Volume remains
// null.
TEST(Requests, LocateStoredWhoseFileIsOnNoVolumeUsesTheRecordUp) {
  ServiceFixture F;
  F.AddVolume(1).PutFile(u"\\OTHER.cap", MakeCapsule(0x40, 1));
  F.PutRecord(MakeRecord(TimeName, 0x40));
  F.StartEnabled();
  EXPECT_EQ(F.Request(RequestLocateStored), EFI_NOT_FOUND);
  EXPECT_EQ(F.Variable(HandOffRecordName), nullptr);
  EXPECT_TRUE(F.Instance().Connected);
  EXPECT_EQ(F.Instance().Volume, nullptr);
  EXPECT_EQ(F.NameBuffer(), TimeName);
}

// The stored name comes from a variable that anyone with variable access can
// write: only a plain name in the root directory is looked for.
TEST(Requests, LocateStoredAcceptsOnlyANameInTheRootDirectory) {
  const struct {
    int Line;
    std::u16string Name;
    // Accepted means one leading backslash, at least one character behind it, no further slash or
    // backslash, and a rest other than one or two dots. Three dots are an ordinary name by this
    // rule and pass.
    bool Accepted;
  } Cases[] = {
      {__LINE__, u"\\BIOS_094501.cap", true},
      {__LINE__, u"\\x", true},
      {__LINE__, u"\\.x", true},
      {__LINE__, u"\\...", true},
      {__LINE__, u"", false},
      {__LINE__, u"\\", false},
      {__LINE__, u"\\.", false},
      {__LINE__, u"\\..", false},
      {__LINE__, u"BIOS_094501.cap", false},
      {__LINE__, u"\\\\BIOS_094501.cap", false},
      {__LINE__, u"\\EFI\\BIOS_094501.cap", false},
      {__LINE__, u"\\EFI/BIOS_094501.cap", false},
      {__LINE__, u"\\BIOS_094501.cap\\", false},
      {__LINE__, u"/BIOS_094501.cap", false},
      {__LINE__, u"\\..\\BIOS_094501.cap", false},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(testing::Message() << "line " << Case.Line);
    ServiceFixture F;
    SimulatedVolume &Volume = F.AddVolume(1);
    // The file exists under the very name in the record, so a refusal comes from the name check
    // and not from a file that is missing.
    if (!Case.Name.empty()) Volume.PutFile(Case.Name, MakeCapsule(0x40, 1));
    F.PutRecord(MakeRecord(Case.Name, 0x40));
    F.StartEnabled();
    // Puts a known name in the buffer, NUL included through sizeof, to show that a refused name is
    // not copied over it.
    memcpy(F.Instance().FileName, u"\\KEEP.cap", sizeof(u"\\KEEP.cap"));
    F.Sim.Calls().Clear();
    EFI_STATUS Status = F.Request(RequestLocateStored);
    // Holds for both outcomes: a record that could be read is used up even if its name is refused.
    // This differs from a record that cannot be read, which stays.
    EXPECT_EQ(F.Variable(HandOffRecordName), nullptr);
    if (Case.Accepted) {
      EXPECT_EQ(Status, EFI_SUCCESS);
      EXPECT_EQ(F.NameBuffer(), Case.Name);
      EXPECT_EQ(F.Instance().Volume, Volume.Interface());
    } else {
      EXPECT_EQ(Status, EFI_NOT_FOUND);
      EXPECT_EQ(F.NameBuffer(), u"\\KEEP.cap");
      EXPECT_TRUE(F.Sim.Calls().All().empty());  // nothing connected
      EXPECT_FALSE(F.Instance().Connected);
      EXPECT_EQ(Volume.Calls(FileOperation::OpenVolume), 0u);  // nothing probed
      EXPECT_EQ(F.Instance().Volume, nullptr);
    }
  }
}

TEST(Requests, PrepareNewAfterAVolumeWasSelectedKeepsVolumeAndName) {
  ServiceFixture F;
  SimulatedVolume &Volume = F.AddVolume(1);
  F.AddVolume(2);
  F.StartEnabled();
  ASSERT_EQ(F.Request(RequestPrepareNew), EFI_SUCCESS);
  // A newly built name would now be BIOS_230507.cap; the checks below expect the earlier one, so
  // the name is not built again.
  F.Sim.Clock().SetTimeOfDay(23, 5, 7);
  F.Sim.Calls().Clear();
  EXPECT_EQ(F.Request(RequestPrepareNew), EFI_SUCCESS);
  EXPECT_EQ(F.NameBuffer(), TimeName);
  EXPECT_EQ(F.Instance().Volume, Volume.Interface());
  EXPECT_EQ(Volume.FileNames(), std::vector<std::u16string>{u"BIOS_094501.cap"});
  EXPECT_TRUE(F.Sim.Calls().All().empty());  // connected once only
}

// Connected is set by the attempt, not by its success. The second request searches the volumes
// again but does not connect again, which the single Stall shows.
TEST(Requests, DevicesAreBroughtUpOnceEvenWhenTheFirstSearchFails) {
  ServiceFixture F;
  F.AddVolume(1).SetReadOnly(true);
  F.PutRecord(MakeRecord(TimeName, 0x40));
  F.StartEnabled();
  EXPECT_EQ(F.Request(RequestPrepareNew), EFI_NOT_FOUND);
  EXPECT_TRUE(F.Instance().Connected);
  // The volume is still read-only. Creating a file failed on it, but finding a stored one needs no
  // write, so locating succeeds.
  F.Sim.Volumes()[0].PutFile(TimeName, MakeCapsule(0x40, 1));
  EXPECT_EQ(F.Request(RequestLocateStored), EFI_SUCCESS);
  EXPECT_EQ(F.Sim.Calls().Of(Service::Stall).size(), 1u);
}

TEST(Requests, CommitBeforeAnySaveRecordsImageSizeZero) {
  ServiceFixture F;
  F.AddVolume(1);
  F.StartEnabled();
  ASSERT_EQ(F.Request(RequestPrepareNew), EFI_SUCCESS);
  EXPECT_EQ(F.Request(RequestCommit), EFI_SUCCESS);
  EXPECT_EQ(*F.Variable(HandOffRecordName), MakeRecord(TimeName, 0));
}

// The service is enabled, but neither prepare nor locate has chosen a volume. Each operation must
// refuse before it allocates or writes an output: FreeSpace keeps its 7 and Count its 1.
TEST(Requests, OperationsNeedingAVolumeRefuseWithoutOne) {
  ServiceFixture F;
  F.AddVolume(1);
  F.StartEnabled();
  UINT64 FreeSpace = 7;
  Bytes Capsule = MakeCapsule(0x40, 1);
  EFI_CAPSULE_HEADER *List[1] = {reinterpret_cast<EFI_CAPSULE_HEADER *>(Capsule.data())};
  UINTN Count = 1;
  UINTN Attempts = F.Sim.Pool().AllocationAttempts();
  EXPECT_EQ(F.Store->GetFreeSpace(F.Store, 0, 0, &FreeSpace), EFI_UNSUPPORTED);
  EXPECT_EQ(FreeSpace, 7u);
  EXPECT_EQ(F.Store->SaveCapsules(F.Store, List, 1), EFI_UNSUPPORTED);
  EXPECT_EQ(F.Store->LoadCapsules(F.Store, List, &Count), EFI_UNSUPPORTED);
  EXPECT_EQ(Count, 1u);
  EXPECT_EQ(F.Store->DeleteCapsuleFile(F.Store), EFI_UNSUPPORTED);
  EXPECT_EQ(F.Sim.Pool().AllocationAttempts(), Attempts);
  EXPECT_TRUE(F.Sim.Volumes()[0].FileNames().empty());
}

// Being usable depends on the phase of the boot, not on the enable: a driver just started already
// answers with success, and the runtime test below gets a refusal.
TEST(Requests, IsUsableDoesNotLookAtEnabled) {
  ServiceFixture F;
  ASSERT_EQ(F.StartDriver(), EFI_SUCCESS);
  EXPECT_EQ(F.Store->IsUsable(F.Store), EFI_SUCCESS);
}

// After boot services end or the address switch, every operation refuses
// first, whatever the instance holds. The operations are called directly:
// the interface's pointers are virtual addresses by then.
TEST(Requests, EveryOperationRefusesAtRuntime) {
  const struct {
    int Line;
    bool AddressSwitch;
  } Cases[] = {{__LINE__, true}, {__LINE__, false}};
  for (const auto &Case : Cases) {
    SCOPED_TRACE(testing::Message() << "line " << Case.Line);
    ServiceFixture F;
    F.AddVolume(1);
    F.StartEnabled();
    ASSERT_EQ(F.Request(RequestPrepareNew), EFI_SUCCESS);
    ASSERT_EQ(F.Save({MakeCapsule(0x40, 1)}), EFI_SUCCESS);
    // Put by hand because no commit was made; the check at the end needs a record that a wrongly
    // served request could delete.
    F.PutRecord(MakeRecord(TimeName, 0x40));
    CapsuleFileStoreProtocol *Interface = F.Store;
    if (Case.AddressSwitch) {
      F.Sim.SignalVirtualAddressChange(0x100000);
    } else {
      F.Sim.SignalExitBootServices();
    }
    // Taken after the signal, so that only changes made by the operations count, not those the
    // event itself may make.
    InstanceState Before = StateOf(F.Instance());
    F.Sim.Calls().Clear();
    UINTN Attempts = F.Sim.Pool().AllocationAttempts();
    // Includes 5 and -1, which otherwise succeed without effect even before the enable: the
    // runtime check has to come before the dispatch.
    for (INT64 Code : {0, 1, 2, 3, 4, 5, 7, 8, 9, -1}) {
      EXPECT_EQ(Request(Interface, static_cast<INT32>(Code), 0, 0), EFI_UNSUPPORTED) << Code;
    }
    EXPECT_EQ(IsUsable(Interface), EFI_UNSUPPORTED);
    UINT64 FreeSpace = 0;
    EXPECT_EQ(GetFreeSpace(Interface, 0, 0, &FreeSpace), EFI_UNSUPPORTED);
    std::vector<EFI_CAPSULE_HEADER *> List(4, nullptr);
    UINTN Count = 4;
    EXPECT_EQ(LoadCapsules(Interface, List.data(), &Count), EFI_UNSUPPORTED);
    EXPECT_EQ(Count, 4u);
    // Differs from the capsule saved above, so a write that got through would show in the file
    // compared at the end.
    Bytes Capsule = MakeCapsule(0x40, 2);
    List[0] = reinterpret_cast<EFI_CAPSULE_HEADER *>(Capsule.data());
    EXPECT_EQ(SaveCapsules(Interface, List.data(), 1), EFI_UNSUPPORTED);
    EXPECT_EQ(DeleteCapsuleFile(Interface), EFI_UNSUPPORTED);
    ExpectSameState(StateOf(F.Instance()), Before);
    EXPECT_TRUE(F.Sim.Calls().All().empty());
    EXPECT_EQ(F.Sim.Pool().AllocationAttempts(), Attempts);
    EXPECT_NE(F.Variable(HandOffRecordName), nullptr);
    EXPECT_EQ(*F.Sim.Volumes()[0].File(TimeName), MakeCapsule(0x40, 1));
  }
}

// The other tests have no use for the last two arguments; here they are nonzero, up to all ones,
// and the results stay the same.
TEST(Requests, TheFurtherArgumentsAreIgnored) {
  ServiceFixture F;
  F.InstallEnabler();
  ASSERT_EQ(F.StartDriver(), EFI_SUCCESS);
  EXPECT_EQ(F.Store->Request(F.Store, static_cast<INT32>(RequestEnable), ~0ull, 0x1234), EFI_SUCCESS);
  EXPECT_EQ(F.Store->Request(F.Store, static_cast<INT32>(RequestQueryEnabled), 1, ~0ull), EFI_SUCCESS);
}

}  // namespace
