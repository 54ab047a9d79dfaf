// SPDX-License-Identifier: BSD-2-Clause
// Choosing the volume and naming the new capsule file.
#include <cstring>

#include "service/volume_selection.h"
#include "simulator/device_path_bytes.h"
#include "tests/service/service_fixture.h"

namespace {

// The same name in its two spellings: the record and the service's name buffer carry the leading
// backslash, while the simulator lists directory entries without it. The digits are a time of day,
// 09:45:01, which tests that never set the clock also expect.
const std::u16string TimeName = u"\\BIOS_094501.cap";
const std::u16string TimeFile = u"BIOS_094501.cap";

using Names = std::vector<std::u16string>;

// The first volume holds a different .cap file, so a search that matched on anything looser than
// the recorded name would stop there and fail the test.
TEST(VolumeSelection, LocateStoredTakesTheVolumeThatHoldsTheFile) {
  ServiceFixture F;
  SimulatedVolume &First = F.AddVolume(1);
  SimulatedVolume &Second = F.AddVolume(2);
  First.PutFile(u"\\OTHER.cap", MakeCapsule(0x40, 1));
  Second.PutFile(TimeName, MakeCapsule(0x40, 2));
  F.PutRecord(MakeRecord(TimeName, 0x40));
  F.StartEnabled();
  EXPECT_EQ(F.Request(RequestLocateStored), EFI_SUCCESS);
  EXPECT_EQ(F.Instance().Volume, Second.Interface());
  // Looking for a stored file must not create it on a volume that lacks it.
  EXPECT_EQ(First.FileNames(), Names{u"OTHER.cap"});
  EXPECT_EQ(F.Sim.Volumes().OpenFileCount(), 0u);
}

// The probe is a real file creation, which is why a read-only volume drops out and the chosen one
// keeps a zero-length file. With both volumes writable, index 0 wins and the second must stay
// untouched.
TEST(VolumeSelection, PrepareNewTakesTheFirstWritableVolumeAndLeavesAnEmptyFile) {
  const struct {
    int Line;
    bool FirstReadOnly;
    UINTN Chosen;
  } Cases[] = {{__LINE__, false, 0}, {__LINE__, true, 1}};
  for (const auto &Case : Cases) {
    SCOPED_TRACE(testing::Message() << "line " << Case.Line);
    ServiceFixture F;
    F.AddVolume(1).SetReadOnly(Case.FirstReadOnly);
    F.AddVolume(2);
    F.StartEnabled();
    EXPECT_EQ(F.Request(RequestPrepareNew), EFI_SUCCESS);
    EXPECT_EQ(F.Instance().Volume, F.Sim.Volumes()[Case.Chosen].Interface());
    EXPECT_EQ(F.NameBuffer(), TimeName);
    for (UINTN Index = 0; Index < 2; ++Index) {
      if (Index == Case.Chosen) {
        EXPECT_EQ(F.Sim.Volumes()[Index].FileNames(), Names{TimeFile});
        EXPECT_TRUE(F.Sim.Volumes()[Index].File(TimeFile)->empty());
      } else {
        EXPECT_TRUE(F.Sim.Volumes()[Index].FileNames().empty());
      }
    }
    EXPECT_EQ(F.Sim.Volumes().OpenFileCount(), 0u);
  }
}

// Hour, minute and second take two digits apiece with leading zeros, so 23, 5, 7 becomes 230507. A
// clock that cannot be read does not fail the request: the last row sets the same 23:05:07 but
// gets 000000.
TEST(VolumeSelection, NewNamesComeFromTheTimeOfDay) {
  const struct {
    int Line;
    UINT8 Hour, Minute, Second;
    bool ClockFails;
    std::u16string Name;
  } Cases[] = {
      {__LINE__, 23, 5, 7, false, u"\\BIOS_230507.cap"},
      {__LINE__, 9, 45, 1, false, u"\\BIOS_094501.cap"},
      {__LINE__, 0, 0, 0, false, u"\\BIOS_000000.cap"},
      {__LINE__, 23, 59, 59, false, u"\\BIOS_235959.cap"},
      {__LINE__, 23, 5, 7, true, u"\\BIOS_000000.cap"},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(testing::Message() << "line " << Case.Line);
    ServiceFixture F;
    SimulatedVolume &Volume = F.AddVolume(1);
    F.StartEnabled();
    F.Sim.Clock().SetTimeOfDay(Case.Hour, Case.Minute, Case.Second);
    if (Case.ClockFails) F.Sim.Clock().GetTimeFaults().Arm(1, EFI_DEVICE_ERROR);
    EXPECT_EQ(F.Request(RequestPrepareNew), EFI_SUCCESS);
    EXPECT_EQ(F.NameBuffer(), Case.Name);
    // Drops the backslash, since the directory listing has none.
    EXPECT_EQ(Volume.FileNames(), Names{Case.Name.substr(1)});
  }
}

// Each probe reads the clock anew; a failing read on a later probe gives the
// zero time, not what an earlier probe read.
TEST(VolumeSelection, EveryProbeNamesTheFileAnew) {
  ServiceFixture F;
  F.AddVolume(1).SetReadOnly(true);
  SimulatedVolume &Writable = F.AddVolume(2);
  F.StartEnabled();
  F.Sim.Clock().SetTimeOfDay(10, 11, 12);
  // The read-only volume's probe uses up the first clock read, so the second belongs to the
  // writable volume. Had the name or the time been kept between probes, the file would be
  // BIOS_101112.cap.
  F.Sim.Clock().GetTimeFaults().Arm(2, EFI_DEVICE_ERROR);
  EXPECT_EQ(F.Request(RequestPrepareNew), EFI_SUCCESS);
  EXPECT_EQ(F.NameBuffer(), u"\\BIOS_000000.cap");
  EXPECT_EQ(Writable.FileNames(), Names{u"BIOS_000000.cap"});
}

// Three ways to end without a volume: all are rejected, there are none, or the handle search
// itself fails. They give the same EFI_NOT_FOUND, so only the name buffer tells how far a request
// came: a new-file search that never probes leaves it empty, while a stored-file search leaves the
// recorded name.
TEST(VolumeSelection, NoVolumeQualifies) {
  const struct {
    int Line;
    INT64 Code;
    UINTN Volumes;
    bool ReadOnly;
    bool LocateFails;
    std::u16string Name;  // the name buffer afterwards
  } Cases[] = {
      {__LINE__, RequestPrepareNew, 2, true, false, u"\\BIOS_230507.cap"},  // the last name formatted
      {__LINE__, RequestPrepareNew, 0, false, false, u""},
      {__LINE__, RequestPrepareNew, 2, false, true, u""},
      {__LINE__, RequestLocateStored, 2, false, false, TimeName},
      {__LINE__, RequestLocateStored, 0, false, false, TimeName},
      {__LINE__, RequestLocateStored, 2, false, true, TimeName},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(testing::Message() << "line " << Case.Line);
    ServiceFixture F;
    for (UINTN Index = 0; Index < Case.Volumes; ++Index) {
      F.AddVolume(static_cast<UINT8>(Index + 1)).SetReadOnly(Case.ReadOnly);
    }
    F.PutRecord(MakeRecord(TimeName, 0x40));
    F.StartEnabled();
    F.Sim.Clock().SetTimeOfDay(23, 5, 7);
    // Stale text makes an empty result meaningful: the request must have cleared the buffer
    // itself. The last two bytes, one CHAR16, are left alone so that the zero from start-up still
    // ends the string.
    memset(F.Instance().FileName, 'X', FileNameBufferSize - 2);
    if (Case.LocateFails) {
      // Connecting everything takes the first LocateHandleBuffer.
      F.Sim.Handles().LocateHandleBufferFaults().Arm(2, EFI_OUT_OF_RESOURCES);
    }
    EXPECT_EQ(F.Request(Case.Code), EFI_NOT_FOUND);
    EXPECT_EQ(F.Instance().Volume, nullptr);
    // Connecting comes before the search and is not taken back when the search finds nothing.
    EXPECT_TRUE(F.Instance().Connected);
    EXPECT_EQ(F.NameBuffer(), Case.Name);
    for (UINTN Index = 0; Index < Case.Volumes; ++Index) EXPECT_TRUE(F.Sim.Volumes()[Index].FileNames().empty());
    EXPECT_TRUE(F.Sim.Faults().empty());
  }
}

// A volume whose services misbehave is passed over for the next one.
TEST(VolumeSelection, AVolumeThatFailsIsSkipped) {
  const struct {
    int Line;
    INT64 Code;
    FileOperation Failing;
    bool FileStaysOnFirst;  // the creation is not undone
  } Cases[] = {
      {__LINE__, RequestPrepareNew, FileOperation::OpenVolume, false},
      {__LINE__, RequestPrepareNew, FileOperation::Open, false},
      // The root directory closes second: the probe file closed first.
      {__LINE__, RequestPrepareNew, FileOperation::Close, true},
      {__LINE__, RequestLocateStored, FileOperation::OpenVolume, false},
      {__LINE__, RequestLocateStored, FileOperation::Open, false},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(testing::Message() << "line " << Case.Line);
    ServiceFixture F;
    SimulatedVolume &First = F.AddVolume(1);
    SimulatedVolume &Second = F.AddVolume(2);
    // Both volumes hold the recorded file, so nothing but the injected failure can move the choice
    // to the second one.
    if (Case.Code == RequestLocateStored) {
      First.PutFile(TimeName, MakeCapsule(0x40, 1));
      Second.PutFile(TimeName, MakeCapsule(0x40, 2));
      F.PutRecord(MakeRecord(TimeName, 0x40));
    }
    F.StartEnabled();
    First.Fail(Case.Failing, Case.Failing == FileOperation::Close ? 2 : 1, EFI_DEVICE_ERROR);
    EXPECT_EQ(F.Request(Case.Code), EFI_SUCCESS);
    EXPECT_EQ(F.Instance().Volume, Second.Interface());
    if (Case.Code == RequestPrepareNew) {
      EXPECT_EQ(Second.FileNames(), Names{TimeFile});
      // When closing the root fails, the new file has already been created and closed. The volume
      // is given up but the empty file remains, so one request leaves a file on both volumes.
      EXPECT_EQ(First.FileNames().size(), Case.FileStaysOnFirst ? 1u : 0u);
    }
    EXPECT_EQ(F.Sim.Volumes().OpenFileCount(), 0u);
    EXPECT_TRUE(F.Sim.Faults().empty());
  }
}

TEST(VolumeSelection, AVolumeWithoutAValidDevicePathIsSkippedUnprobed) {
  // A node starts with a four-byte header whose last two bytes are its length, low byte first. An
  // end node must therefore be exactly 4 long, and a length of 2 would send a walk over the path
  // into the middle of a header.
  const Bytes LongEnd = {1, 1, 6, 0, 0, 1, 0x7F, 0xFF, 5, 0, 0};     // end node of 5 bytes
  const Bytes ShortNode = {1, 1, 2, 0, 0x7F, 0xFF, 4, 0};            // a node shorter than its header
  const Bytes BadFilePath = DevicePath({DevicePathNode(4, 4, {'A', 0, 'B'})});  // odd, no NUL
  const struct {
    int Line;
    Bytes Path;
  } Cases[] = {{__LINE__, {}}, {__LINE__, LongEnd}, {__LINE__, ShortNode}, {__LINE__, BadFilePath}};
  for (const auto &Case : Cases) {
    SCOPED_TRACE(testing::Message() << "line " << Case.Line);
    ServiceFixture F;
    SimulatedVolume &Broken = F.Sim.Volumes().Add(Case.Path);
    SimulatedVolume &Good = F.AddVolume(2);
    F.StartEnabled();
    EXPECT_EQ(F.Request(RequestPrepareNew), EFI_SUCCESS);
    EXPECT_EQ(F.Instance().Volume, Good.Interface());
    // No open at all shows that the path is checked before the probe, so a volume with a malformed
    // path is never written to.
    EXPECT_EQ(Broken.Calls(FileOperation::OpenVolume), 0u);
    EXPECT_TRUE(Broken.FileNames().empty());
  }
}

// Volumes in handle order: C = PciRoot(0)/Pci(2,0), A = PciRoot(0)/Pci(1,0)/HD(1),
// B = PciRoot(0)/Pci(2,0)/HD(1), D = PciRoot(0)/Pci(2,0)/HD(2).
TEST(VolumeSelection, TheFilterSelectsVolumesWhosePathBeginsWithIt) {
  const std::u16string HdText = u"HD(1,MBR,0x1234,0x800,0x1000)";
  const struct {
    int Line;
    std::u16string Filter;
    EFI_STATUS Expected;
    int Chosen;  // index, -1 for none
  } Cases[] = {
      {__LINE__, u"PciRoot(0)/Pci(2,0)/" + HdText, EFI_SUCCESS, 2},  // B whole; C is only a prefix
      {__LINE__, u"PciRoot(0)/Pci(1,0)/" + HdText, EFI_SUCCESS, 1},
      {__LINE__, u"PciRoot(0)/Pci(2,0)", EFI_SUCCESS, 0},             // C whole, ahead of B and D
      {__LINE__, u"PciRoot(0)", EFI_SUCCESS, 0},
      {__LINE__, u"PciRoot(0)/Pci(2,0)/HD(2,MBR,0x1234,0x800,0x1000)", EFI_SUCCESS, 3},
      {__LINE__, u"PciRoot(0)/Pci(3,0)", EFI_NOT_FOUND, -1},
      {__LINE__, u"PciRoot(1)", EFI_NOT_FOUND, -1},
      {__LINE__, u"PciRoot(0)/Pci(2,0)/" + HdText + u"/Pci(0,0)", EFI_NOT_FOUND, -1},  // longer than all
      {__LINE__, u"/", EFI_NOT_FOUND, -1},     // an end node alone
      {__LINE__, u"Pci(", EFI_NOT_FOUND, -1},  // ends before its only node
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(testing::Message() << "line " << Case.Line);
    ServiceFixture F;
    // The order of these calls fixes the indexes that Chosen refers to.
    F.Sim.Volumes().Add(DevicePath({PciRootNode(), PciNode(2)}));
    F.AddVolume(1);
    F.AddVolume(2);
    F.AddVolume(2, 2);
    F.StartEnabled();
    // Set after the start, because start-up puts its own filter into the instance. The instance
    // only borrows this text, which lives in Cases and so outlasts the fixture.
    F.Instance().VolumeFilter = const_cast<CHAR16 *>(Case.Filter.c_str());
    EXPECT_EQ(F.Request(RequestPrepareNew), Case.Expected);
    for (int Index = 0; Index < 4; ++Index) {
      SCOPED_TRACE(testing::Message() << "volume " << Index);
      // The filter is applied before the probe: a rejected volume is not written.
      EXPECT_EQ(F.Sim.Volumes()[Index].FileNames().size(), Index == Case.Chosen ? 1u : 0u);
    }
    EXPECT_EQ(F.Instance().Volume, Case.Chosen < 0 ? nullptr : F.Sim.Volumes()[Case.Chosen].Interface());
    // Names are formatted by the probe, so with all volumes filtered out none is ever written to
    // the buffer.
    if (Case.Chosen < 0) EXPECT_EQ(F.NameBuffer(), u"");
    // Whatever the search allocated for the filter and the handles must be released again, on
    // success and on failure alike.
    EXPECT_EQ(F.Sim.Pool().LiveBlocks().size(), 2u);  // the instance and its name buffer
  }
}

// A filter that cannot be converted is an error of its own, EFI_INVALID_PARAMETER, not a search
// without a match. It is reported after connecting but before the name buffer is cleared, so the
// old name survives.
TEST(VolumeSelection, AFilterThatDoesNotConvertEndsTheSearchFirst) {
  ServiceFixture F;
  SimulatedVolume &Volume = F.AddVolume(1);
  F.StartEnabled();
  memcpy(F.Instance().FileName, u"\\KEEP.cap", sizeof(u"\\KEEP.cap"));
  F.Instance().VolumeFilter = const_cast<CHAR16 *>(u"");
  EXPECT_EQ(F.Request(RequestPrepareNew), EFI_INVALID_PARAMETER);
  EXPECT_EQ(F.NameBuffer(), u"\\KEEP.cap");
  EXPECT_EQ(F.Instance().Volume, nullptr);
  EXPECT_EQ(Volume.Calls(FileOperation::OpenVolume), 0u);
  EXPECT_TRUE(F.Instance().Connected);
}

// The first volume would win without the filter, since it holds the file too. It must be rejected
// by its path, before the file is looked for on it.
TEST(VolumeSelection, LocateStoredWithAFilterFindsOnlyTheFilteredVolume) {
  ServiceFixture F;
  SimulatedVolume &First = F.AddVolume(1);
  SimulatedVolume &Second = F.AddVolume(2);
  First.PutFile(TimeName, MakeCapsule(0x40, 1));
  Second.PutFile(TimeName, MakeCapsule(0x40, 2));
  F.PutRecord(MakeRecord(TimeName, 0x40));
  F.StartEnabled();
  F.Instance().VolumeFilter = const_cast<CHAR16 *>(u"PciRoot(0)/Pci(2,0)");
  EXPECT_EQ(F.Request(RequestLocateStored), EFI_SUCCESS);
  EXPECT_EQ(F.Instance().Volume, Second.Interface());
  EXPECT_EQ(First.Calls(FileOperation::Open), 0u);
}

// Calls SelectVolume directly for both kinds of search, with a filter set so that the allocations
// made for converting it are covered as well.
TEST(VolumeSelection, AllocationFailuresLeaveNothingBehind) {
  for (VolumeSearch Search : {VolumeSearch::NewFile, VolumeSearch::StoredFile}) {
    SCOPED_TRACE(testing::Message() << (Search == VolumeSearch::NewFile ? "new file" : "stored file"));
    SweepAllocations(
        [](ServiceFixture &F) {
          F.AddVolume(1).SetReadOnly(true);
          F.AddVolume(2).PutFile(TimeName, MakeCapsule(0x40, 1));
          F.AddVolume(3);
          F.StartEnabled();
          F.Instance().Connected = TRUE;  // the connection policy has its own sweep
          F.Instance().VolumeFilter = const_cast<CHAR16 *>(u"PciRoot(0)");
          // No request runs here to load the name from the record, so it is copied in by hand: one
          // extra character for the terminator, two bytes per character.
          memcpy(F.Instance().FileName, TimeName.c_str(), (TimeName.size() + 1) * 2);
        },
        [Search](ServiceFixture &F) {
          // The result goes straight into the instance, which lets the check below see that a
          // failed search leaves Volume null.
          return SelectVolume(Search, F.Instance().VolumeFilter, F.Instance().FileName, &F.Instance().Volume);
        },
        [](ServiceFixture &F, EFI_STATUS Status) {
          // Running out of memory is not reported as such. It shows up as one of the two statuses
          // seen in the tests above, for a filter that does not convert or for a search that finds
          // no volume.
          EXPECT_TRUE(Status == EFI_INVALID_PARAMETER || Status == EFI_NOT_FOUND) << Status;
          EXPECT_EQ(F.Instance().Volume, nullptr);
          EXPECT_EQ(F.Sim.Volumes().OpenFileCount(), 0u);
        });
  }
}

}  // namespace
