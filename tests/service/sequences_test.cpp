// SPDX-License-Identifier: BSD-2-Clause
// The two sequences end to end, across the platform reset between them.
#include "service/connection_policy.h"
#include "simulator/device_path_bytes.h"
#include "tests/service/service_fixture.h"

namespace {

// Runs staging (enable, prepare, save, commit) and retrieval (enable, locate, load, delete) as a
// platform would, with ResetPlatform between them. After the reset a new driver instance has only
// the volumes and the variables to go by, so the record is the one link between the halves.
// Further tests cut the staging short after each step, retrieve twice, commit an empty file and
// make allocations fail, and check that neither foreign capsules nor open files are left.
const std::u16string TimeName = u"\\BIOS_094501.cap";
// The same name as a directory listing gives it, without the leading backslash that the record
// carries.
const std::u16string TimeFile = u"BIOS_094501.cap";

using Names = std::vector<std::u16string>;

// Builds the file a save must produce. A single capsule is stored as it is; several are joined
// without padding behind a 16-byte header that holds their count in its sixth byte. For sizes
// 0x40, 0x60 and 0x1234 that makes 0x10 + 0x12D4 = 0x12E4 bytes.
Bytes CombinedFile(const std::vector<Bytes> &Capsules) {
  if (Capsules.size() == 1) return Capsules[0];
  Bytes File = {'L', 'S', 'P', 'C', 1, static_cast<UINT8>(Capsules.size()), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (const Bytes &Capsule : Capsules) File.insert(File.end(), Capsule.begin(), Capsule.end());
  return File;
}

// Stories: the disks (device numbers under PciRoot(0), the first perhaps
// read-only), the filter and connect list the platform uses, the capsules
// staged, and the disk that must end up holding them.
TEST(Sequences, CapsulesStagedBeforeTheResetComeBackAfterIt) {
  const std::vector<Bytes> One = {MakeCapsule(0x40, 1)};
  const std::vector<Bytes> Several = {MakeCapsule(0x40, 1), MakeCapsule(0x60, 2), MakeCapsule(0x1234, 3)};
  const struct {
    int Line;
    std::vector<UINT8> Disks;
    bool FirstReadOnly;
    const CHAR16 *Filter;
    bool ConnectList;
    std::vector<Bytes> Capsules;
    // An index into Disks, not a device number: with disks 1, 2, 3 and a filter on Pci(3,0) the
    // holder is 2. Without a filter it is the first disk that can be written, so a read-only first
    // disk moves it to 1.
    UINTN Holder;
  } Cases[] = {
      {__LINE__, {1}, false, nullptr, false, One, 0},
      {__LINE__, {1}, false, nullptr, false, Several, 0},
      {__LINE__, {1, 2, 3}, true, nullptr, false, One, 1},
      {__LINE__, {1, 2, 3}, true, nullptr, false, Several, 1},
      {__LINE__, {1, 2, 3}, true, u"PciRoot(0)/Pci(3,0)", false, Several, 2},
      {__LINE__, {1, 2, 3}, false, u"PciRoot(0)/Pci(2,0)/HD(1,MBR,0x1234,0x800,0x1000)", false, One, 1},
      {__LINE__, {1, 2, 3}, true, nullptr, true, Several, 1},
      {__LINE__, {1, 2}, false, u"PciRoot(0)/Pci(2,0)", true, One, 1},
  };
  const ConnectListRow Rows[] = {{u"PciRoot(0)/Pci(2,0)", TRUE}, {u"PciRoot(0)/Pci(3,0)", FALSE}, {nullptr, FALSE}};
  for (const auto &Case : Cases) {
    SCOPED_TRACE(testing::Message() << "line " << Case.Line);
    ServiceFixture F;
    for (UINT8 Disk : Case.Disks) F.AddVolume(Disk);
    F.Sim.Volumes()[0].SetReadOnly(Case.FirstReadOnly);
    // A foreign file on the first disk, which must survive both sequences whether or not that disk
    // holds the capsules.
    F.Sim.Volumes()[0].PutFile(u"\\KEEP.txt", {1, 2, 3});
    // Called once in each boot, since connections do not outlast the reset. It runs ahead of the
    // service's own search for a volume.
    auto BringUp = [&] {
      if (!Case.ConnectList) return;
      F.Sim.Pci().AddRootBridge(DevicePath({PciRootNode()}));
      BringUpDevices(Rows);
      EXPECT_FALSE(F.Sim.Calls().Of(Service::ConnectController).empty());
    };

    // Staging.
    F.StartEnabled();
    // Must be set before a request selects a volume. The filter lives in the instance, so the new
    // driver after the reset needs it again.
    F.Instance().VolumeFilter = const_cast<CHAR16 *>(Case.Filter);
    BringUp();
    F.Stage(Case.Capsules);
    const Bytes File = CombinedFile(Case.Capsules);
    for (UINTN Index = 0; Index < Case.Disks.size(); ++Index) {
      SCOPED_TRACE(testing::Message() << "disk " << Index);
      // Names are compared in order, so the capsule file has to be pushed before KEEP.txt for a
      // first disk that holds both.
      Names Expected;
      if (Index == Case.Holder) Expected.push_back(TimeFile);
      if (Index == 0) Expected.push_back(u"KEEP.txt");
      EXPECT_EQ(F.Sim.Volumes()[Index].FileNames(), Expected);
    }
    EXPECT_EQ(*F.Sim.Volumes()[Case.Holder].File(TimeName), File);
    EXPECT_EQ(*F.Variable(HandOffRecordName), MakeRecord(TimeName, static_cast<UINT32>(File.size())));
    EXPECT_EQ(*F.Variable(HandOffFlagName), Bytes(8, 0));

    F.ResetPlatform();
    // A name made from this time would be BIOS_094630.cap. Finding the file anyway shows that its
    // name comes from the record.
    F.Sim.Clock().SetTimeOfDay(9, 46, 30);

    // Retrieval, by a driver that knows nothing of the staging.
    F.InstallEnabler();
    ASSERT_EQ(F.StartDriver(), EFI_SUCCESS);
    F.Instance().VolumeFilter = const_cast<CHAR16 *>(Case.Filter);
    ASSERT_EQ(F.Request(RequestEnable), EFI_SUCCESS);
    BringUp();
    ASSERT_EQ(F.Request(RequestLocateStored), EFI_SUCCESS);
    EXPECT_EQ(F.Instance().Volume, F.Sim.Volumes()[Case.Holder].Interface());
    // Already gone before the load: a reset from here on will not hand out the same capsules
    // again.
    EXPECT_EQ(F.Variable(HandOffRecordName), nullptr);
    std::vector<Bytes> Loaded;
    ASSERT_EQ(F.Load(Case.Capsules.size(), &Loaded), EFI_SUCCESS);
    EXPECT_EQ(Loaded, Case.Capsules);
    EXPECT_EQ(F.Request(RequestQueryFile), EFI_SUCCESS);
    EXPECT_EQ(F.Store->DeleteCapsuleFile(F.Store), EFI_SUCCESS);

    EXPECT_EQ(F.Sim.Volumes()[Case.Holder].File(TimeName), nullptr);
    EXPECT_EQ(*F.Sim.Volumes()[0].File(u"KEEP.txt"), (Bytes{1, 2, 3}));
    EXPECT_EQ(*F.Variable(HandOffFlagName), Bytes(8, 0));  // written, never read or deleted
    EXPECT_EQ(F.Sim.Volumes().OpenFileCount(), 0u);
    // Counts from the reset on. Locating the file brings devices up with one Stall, and the
    // platform's connect list adds another.
    EXPECT_EQ(F.Sim.Calls().Of(Service::Stall).size(), Case.ConnectList ? 2u : 1u);
    EXPECT_TRUE(F.Sim.Faults().empty());
  }
}

// A reset may come between any two steps of the staging. The next boot then
// finds exactly the capsules last committed, or nothing; never others.
TEST(Sequences, AResetDuringStagingNeverHandsOutUncommittedCapsules) {
  const std::vector<Bytes> Old = {MakeCapsule(0x50, 7)};
  const std::vector<Bytes> New = {MakeCapsule(0x40, 1), MakeCapsule(0x60, 2)};
  const std::vector<std::function<EFI_STATUS(ServiceFixture &)>> Steps = {
      [](ServiceFixture &F) { return F.Request(RequestEnable); },
      [](ServiceFixture &F) { return F.Request(RequestPrepareNew); },
      [](ServiceFixture &F) {
        UINT64 FreeSpace = 0;
        return F.Store->GetFreeSpace(F.Store, 0, 0, &FreeSpace);
      },
      [&](ServiceFixture &F) { return F.Save(New); },
      [](ServiceFixture &F) { return F.Request(RequestCommit); },
  };
  for (bool EarlierCommit : {false, true}) {
    for (UINTN Done = 0; Done <= Steps.size(); ++Done) {
      SCOPED_TRACE(testing::Message() << Done << " steps" << (EarlierCommit ? " after an earlier staging" : ""));
      ServiceFixture F;
      // The first volume cannot take the file, so the staging has to pass over it in these runs as
      // well.
      F.AddVolume(1).SetReadOnly(true);
      F.AddVolume(2);
      F.AddVolume(3);
      if (EarlierCommit) {
        // The earlier staging gets the name BIOS_080000.cap and the later one BIOS_094501.cap.
        // With two names, saving the new capsules leaves the old file alone, and the old record
        // stays valid until the commit replaces it.
        F.Sim.Clock().SetTimeOfDay(8, 0, 0);
        F.StartEnabled();
        F.Stage(Old);
        F.ResetPlatform();
        F.Sim.Clock().SetTimeOfDay(9, 45, 1);
      }
      F.InstallEnabler();
      ASSERT_EQ(F.StartDriver(), EFI_SUCCESS);
      for (UINTN Step = 0; Step < Done; ++Step) ASSERT_EQ(Steps[Step](F), EFI_SUCCESS);
      F.ResetPlatform();

      std::vector<Bytes> Loaded;
      EFI_STATUS Status = F.Retrieve(&Loaded);
      if (Done == Steps.size()) {
        EXPECT_EQ(Status, EFI_SUCCESS);
        EXPECT_EQ(Loaded, New);
      } else if (EarlierCommit) {
        // Holds even after four steps, when the new file is complete on the volume: the record
        // still names the old one.
        EXPECT_EQ(Status, EFI_SUCCESS);
        EXPECT_EQ(Loaded, Old);
      } else {
        // A prepared or saved file may lie on the volume, but without a record nothing names it
        // and no device is connected to look for it.
        EXPECT_EQ(Status, EFI_UNSUPPORTED);
        EXPECT_TRUE(Loaded.empty());
        EXPECT_FALSE(F.Instance().Connected);
      }
      EXPECT_EQ(F.Variable(HandOffRecordName), nullptr);
      EXPECT_EQ(F.Sim.Volumes().OpenFileCount(), 0u);
      EXPECT_TRUE(F.Sim.Faults().empty());
    }
  }
}

// The first retrieval uses up the record and removes the file, so the second ends at the missing
// record with EFI_UNSUPPORTED.
TEST(Sequences, ASecondRetrievalFindsNothing) {
  ServiceFixture F;
  F.AddVolume(1);
  F.StartEnabled();
  F.Stage({MakeCapsule(0x40, 1)});
  F.ResetPlatform();
  std::vector<Bytes> Loaded;
  ASSERT_EQ(F.Retrieve(&Loaded), EFI_SUCCESS);
  F.ResetPlatform();
  EXPECT_EQ(F.Retrieve(&Loaded), EFI_UNSUPPORTED);
  EXPECT_TRUE(F.Sim.Volumes()[0].FileNames().empty());
}

// A commit without a save records the empty file that preparing left. After
// the reset it is refused as corrupt and stays open, so that it can be
// deleted, whatever the pool gives for 0 bytes.
TEST(Sequences, AnEmptyFileCommittedWithoutASaveCanBeDeleted) {
  // UEFI firmware may answer a request for 0 bytes either way. A null must not be taken for
  // exhausted memory here, or the load would end with another status than EFI_VOLUME_CORRUPTED.
  for (auto Answer : {SimulatedPool::ZeroSizeAnswer::Block, SimulatedPool::ZeroSizeAnswer::Null}) {
    SCOPED_TRACE(Answer == SimulatedPool::ZeroSizeAnswer::Null ? "AllocatePool(0) gives null" : "it gives a block");
    ServiceFixture F;
    F.Sim.Pool().AnswerZeroSize(Answer);
    F.AddVolume(1);
    F.StartEnabled();
    ASSERT_EQ(F.Request(RequestPrepareNew), EFI_SUCCESS);
    ASSERT_EQ(F.Request(RequestCommit), EFI_SUCCESS);
    EXPECT_EQ(*F.Variable(HandOffRecordName), MakeRecord(TimeName, 0));
    F.ResetPlatform();

    F.InstallEnabler();
    ASSERT_EQ(F.StartDriver(), EFI_SUCCESS);
    ASSERT_EQ(F.Request(RequestEnable), EFI_SUCCESS);
    ASSERT_EQ(F.Request(RequestLocateStored), EFI_SUCCESS);
    std::vector<Bytes> Loaded;
    // Starts at 0, so the 4 expected below is the capacity passed to Load, which the failed call
    // left as it was.
    UINTN Count = 0;
    EXPECT_EQ(F.Load(4, &Loaded, &Count), EFI_VOLUME_CORRUPTED);
    EXPECT_EQ(Count, 4u);
    // Deleting works on the open capsule file only. Had the failed load closed it, the delete
    // would be refused and the empty file would stay on the volume.
    EXPECT_EQ(F.Request(RequestQueryFile), EFI_SUCCESS);
    EXPECT_EQ(F.Store->DeleteCapsuleFile(F.Store), EFI_SUCCESS);
    EXPECT_TRUE(F.Sim.Volumes()[0].FileNames().empty());
  }
}

TEST(Sequences, AllocationFailuresInTheRequestsLeaveNothingBehind) {
  const auto Disks = [](ServiceFixture &F) {
    F.AddVolume(1).SetReadOnly(true);
    F.AddVolume(2).PutFile(TimeName, MakeCapsule(0x40, 1));
    F.AddVolume(3);
    F.PutRecord(MakeRecord(TimeName, 0x40));
    F.StartEnabled();
    // With a filter set, the search also has to handle its text, which adds allocations that can
    // fail.
    F.Instance().VolumeFilter = const_cast<CHAR16 *>(u"PciRoot(0)");
  };
  SweepAllocations(
      Disks, [](ServiceFixture &F) { return F.Request(RequestLocateStored); },
      [](ServiceFixture &F, EFI_STATUS Status) {
        if (Status == EFI_UNSUPPORTED) {  // the record was not read: it stays
          EXPECT_NE(F.Variable(HandOffRecordName), nullptr);
          EXPECT_FALSE(F.Instance().Connected);
        } else {
          EXPECT_EQ(F.Variable(HandOffRecordName), nullptr);
          // A failed allocation need not fail the request, so success is allowed too. What matters
          // is that the status and the instance agree: a volume is selected exactly when the
          // request succeeded.
          EXPECT_TRUE(Status == EFI_SUCCESS || Status == EFI_NOT_FOUND || Status == EFI_INVALID_PARAMETER)
              << Status;
          EXPECT_EQ(F.Instance().Volume != nullptr, Status == EFI_SUCCESS);
        }
        EXPECT_EQ(F.Sim.Volumes().OpenFileCount(), 0u);
      });
  // Preparing does not depend on reading a record, so EFI_UNSUPPORTED is not among the results
  // accepted here.
  SweepAllocations(
      Disks, [](ServiceFixture &F) { return F.Request(RequestPrepareNew); },
      [](ServiceFixture &F, EFI_STATUS Status) {
        EXPECT_TRUE(Status == EFI_SUCCESS || Status == EFI_NOT_FOUND || Status == EFI_INVALID_PARAMETER) << Status;
        EXPECT_EQ(F.Instance().Volume != nullptr, Status == EFI_SUCCESS);
        EXPECT_EQ(F.Sim.Volumes().OpenFileCount(), 0u);
      });
}

// Unlike the requests above, a start tolerates no failed allocation. Whatever it set up before the
// failure has to be taken back: an event left open could later call into a driver that did not
// start.
TEST(Sequences, AStartThatCannotAllocateLeavesNoServiceBehind) {
  SweepAllocations([](ServiceFixture &F) { F.InstallEnabler(); },
                   [](ServiceFixture &F) { return F.StartDriver(); },
                   [](ServiceFixture &F, EFI_STATUS Status) {
                     EXPECT_EQ(Status, EFI_OUT_OF_RESOURCES);
                     EXPECT_EQ(F.Store, nullptr);
                     EXPECT_EQ(F.Sim.Events().OpenCount(), 0u);
                   });
}

}  // namespace
