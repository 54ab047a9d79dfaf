// SPDX-License-Identifier: BSD-2-Clause
#include "simulator/simulated_volumes.h"

#include <gtest/gtest.h>

#include "platform/firmware_tables.h"
#include "simulator/device_path_bytes.h"
#include "simulator/firmware_simulator.h"

namespace {

constexpr UINT64 Read = EFI_FILE_MODE_READ;
constexpr UINT64 ReadWrite = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE;
// Creating needs all three bits: the open table expects CREATE with READ alone to be refused.
constexpr UINT64 Create = EFI_FILE_MODE_CREATE | EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE;

CHAR16 *Name(const char16_t *Text) { return const_cast<CHAR16 *>(Text); }

class SimulatedVolumesTest : public ::testing::Test {
 protected:
  SimulatedVolumesTest() : Volume(Sim.Volumes().Add(DevicePath({DevicePathNode(4, 1, {1, 0, 0, 0})}))) {
    // Stored with a leading backslash but looked up without one below; both spellings must reach
    // the same file.
    Volume.PutFile(u"\\CAPSULE.BIN", {1, 2, 3, 4, 5, 6});
  }
  void TearDown() override {
    // A test that provokes a fault on purpose has to clear it with Sim.Reset() before this runs.
    EXPECT_TRUE(Sim.Faults().empty());
    EXPECT_EQ(Sim.Volumes().OpenFileCount(), 0u) << "file handles left open";
  }

  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. If OpenVolume
  // fails, the caller gets whatever Root holds, null unless the call set it.
  EFI_FILE_PROTOCOL *OpenRoot() {
    EFI_FILE_PROTOCOL *Root = nullptr;
    EXPECT_EQ(Volume.Interface()->OpenVolume(Volume.Interface(), &Root), EFI_SUCCESS);
    return Root;
  }

  // Must stay declared before Volume: members are built in this order, and Volume is bound to an
  // object that Sim.Volumes() hands out.
  FirmwareSimulator Sim;
  SimulatedVolume &Volume;
};

TEST_F(SimulatedVolumesTest, VolumeIsAHandleWithFileSystemAndDevicePath) {
  EFI_HANDLE Handle = Volume.Handle();
  EXPECT_EQ(Sim.Handles().Find(Handle, EfiSimpleFileSystemProtocolGuid), Volume.Interface());
  EXPECT_EQ(Sim.Handles().Find(Handle, EfiDevicePathProtocolGuid), Volume.DevicePath());
  // An empty device path still gives a handle, but one without the device path protocol.
  SimulatedVolume &NoPath = Sim.Volumes().Add({});
  EXPECT_EQ(Sim.Handles().Find(NoPath.Handle(), EfiDevicePathProtocolGuid), nullptr);
}

TEST_F(SimulatedVolumesTest, OpenModesOnWritableAndReadOnlyVolumes) {
  struct Case {
    int Line;
    bool ReadOnly;
    const char16_t *Name;
    UINT64 Mode;
    EFI_STATUS Status;
    bool ExistsAfter;
  };
  // Without CREATE a missing file is not found; with it, an existing file opens unchanged and a
  // missing one is made empty, unless its directory is missing too. WRITE alone is an invalid
  // mode. On a read-only volume a mode with WRITE is refused even for a file that exists.
  const Case Cases[] = {
      {__LINE__, false, u"CAPSULE.BIN", Read, EFI_SUCCESS, true},
      {__LINE__, false, u"\\CAPSULE.BIN", ReadWrite, EFI_SUCCESS, true},
      {__LINE__, false, u"\\CAPSULE.BIN", Create, EFI_SUCCESS, true},
      {__LINE__, false, u"\\capsule.bin", Read, EFI_NOT_FOUND, false},
      {__LINE__, false, u"\\NEW.BIN", Read, EFI_NOT_FOUND, false},
      {__LINE__, false, u"\\NEW.BIN", ReadWrite, EFI_NOT_FOUND, false},
      {__LINE__, false, u"\\NEW.BIN", Create, EFI_SUCCESS, true},
      {__LINE__, false, u"\\DIR\\NEW.BIN", Create, EFI_NOT_FOUND, false},
      {__LINE__, false, u"\\NEW.BIN", EFI_FILE_MODE_WRITE, EFI_INVALID_PARAMETER, false},
      {__LINE__, false, u"\\NEW.BIN", EFI_FILE_MODE_CREATE | Read, EFI_INVALID_PARAMETER, false},
      {__LINE__, true, u"\\CAPSULE.BIN", Read, EFI_SUCCESS, true},
      {__LINE__, true, u"\\CAPSULE.BIN", ReadWrite, EFI_WRITE_PROTECTED, true},
      {__LINE__, true, u"\\NEW.BIN", Create, EFI_WRITE_PROTECTED, false},
  };
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    // Removes what an earlier row may have created; otherwise a later row would find NEW.BIN and
    // its expected status would be wrong.
    Volume.RemoveFile(u"NEW.BIN");
    Volume.SetReadOnly(Test.ReadOnly);
    EFI_FILE_PROTOCOL *Root = OpenRoot();
    EFI_FILE_PROTOCOL *File = nullptr;
    EXPECT_EQ(Root->Open(Root, &File, Name(Test.Name), Test.Mode, 0), Test.Status);
    // Asks the volume, not the open call, so a refused open that still left a file behind would
    // show.
    EXPECT_EQ(Volume.File(Test.Name) != nullptr, Test.ExistsAfter);
    EXPECT_EQ(*Volume.File(u"CAPSULE.BIN"), (std::vector<UINT8>{1, 2, 3, 4, 5, 6})) << "never truncated";
    // Only a successful open yields a handle to close.
    if (Test.Status == EFI_SUCCESS) EXPECT_EQ(File->Close(File), EFI_SUCCESS);
    EXPECT_EQ(Root->Close(Root), EFI_SUCCESS);
    if (Volume.File(u"NEW.BIN") != nullptr) EXPECT_TRUE(Volume.File(u"NEW.BIN")->empty());
  }
}

TEST_F(SimulatedVolumesTest, ReadAndWriteMoveThroughTheFile) {
  EFI_FILE_PROTOCOL *Root = OpenRoot();
  EFI_FILE_PROTOCOL *File = nullptr;
  ASSERT_EQ(Root->Open(Root, &File, Name(u"\\CAPSULE.BIN"), ReadWrite, 0), EFI_SUCCESS);
  UINT8 Buffer[4] = {};
  UINTN Size = sizeof(Buffer);
  EXPECT_EQ(File->Read(File, &Size, Buffer), EFI_SUCCESS);
  EXPECT_EQ(Size, 4u);
  UINT8 More[] = {9, 9, 9};
  Size = sizeof(More);
  // Reading and writing share one position. The read left it at 4, so these three bytes replace
  // the 5 and 6 and add one more, for a length of 7.
  EXPECT_EQ(File->Write(File, &Size, More), EFI_SUCCESS);
  EXPECT_EQ(*Volume.File(u"CAPSULE.BIN"), (std::vector<UINT8>{1, 2, 3, 4, 9, 9, 9}));
  Size = sizeof(Buffer);
  // The position is now 7, the length of the file. Reading there succeeds with size 0 instead of
  // failing.
  EXPECT_EQ(File->Read(File, &Size, Buffer), EFI_SUCCESS);
  EXPECT_EQ(Size, 0u) << "at the end of the file";
  EXPECT_EQ(File->Flush(File), EFI_SUCCESS);
  File->Close(File);

  // The volume is still writable; it is the handle's own mode that makes Write and Flush fail.
  ASSERT_EQ(Root->Open(Root, &File, Name(u"\\CAPSULE.BIN"), Read, 0), EFI_SUCCESS);
  Size = 1;
  EXPECT_EQ(File->Write(File, &Size, More), EFI_ACCESS_DENIED);
  EXPECT_EQ(File->Flush(File), EFI_ACCESS_DENIED);
  File->Close(File);
  Root->Close(Root);
}

TEST_F(SimulatedVolumesTest, ArmedFaultsHitTheKthCallOfTheirOperation) {
  // The fault is spent by the first OpenVolume, so OpenRoot right after it succeeds.
  Volume.Fail(FileOperation::OpenVolume, 1, EFI_NO_MEDIA);
  EFI_FILE_PROTOCOL *Root = nullptr;
  EXPECT_EQ(Volume.Interface()->OpenVolume(Volume.Interface(), &Root), EFI_NO_MEDIA);
  Root = OpenRoot();

  // Each operation counts its own calls: the second Open hits \B, while the second Write is cut to
  // one byte and the third fails.
  Volume.Fail(FileOperation::Open, 2, EFI_DEVICE_ERROR);
  Volume.Shorten(FileOperation::Write, 2, 1);
  Volume.Fail(FileOperation::Write, 3, EFI_VOLUME_FULL);
  Volume.Fail(FileOperation::Close, 1, EFI_DEVICE_ERROR);
  EFI_FILE_PROTOCOL *File = nullptr;
  ASSERT_EQ(Root->Open(Root, &File, Name(u"\\A"), Create, 0), EFI_SUCCESS);
  EFI_FILE_PROTOCOL *Other = nullptr;
  EXPECT_EQ(Root->Open(Root, &Other, Name(u"\\B"), Create, 0), EFI_DEVICE_ERROR);
  EXPECT_EQ(Volume.File(u"B"), nullptr);

  UINT8 Bytes[] = {1, 2, 3};
  UINTN Sizes[3];
  EFI_STATUS Statuses[3];
  // Size is set again for each call because Write overwrites it with the count it stored. The file
  // ends up with 3 + 1 + 0 = 4 bytes.
  for (int Call = 0; Call < 3; ++Call) {
    Sizes[Call] = sizeof(Bytes);
    Statuses[Call] = File->Write(File, &Sizes[Call], Bytes);
  }
  EXPECT_EQ(Statuses[0], EFI_SUCCESS);
  EXPECT_EQ(Sizes[0], 3u);
  EXPECT_EQ(Statuses[1], EFI_SUCCESS) << "a short write still succeeds";
  EXPECT_EQ(Sizes[1], 1u);
  EXPECT_EQ(Statuses[2], EFI_VOLUME_FULL);
  EXPECT_EQ(Sizes[2], 0u);
  EXPECT_EQ(*Volume.File(u"A"), (std::vector<UINT8>{1, 2, 3, 1}));
  EXPECT_EQ(Volume.Calls(FileOperation::Write), 3u);

  EXPECT_EQ(File->Close(File), EFI_DEVICE_ERROR);
  EXPECT_FALSE(Sim.Volumes().IsOpen(File)) << "a failing Close still closes";
  Root->Close(Root);
}

TEST_F(SimulatedVolumesTest, GetInfoAnswersTheSizeQueryThenFills) {
  Volume.SetFreeSpace(0x12345);
  EFI_FILE_PROTOCOL *Root = OpenRoot();
  EFI_FILE_PROTOCOL *File = nullptr;
  ASSERT_EQ(Root->Open(Root, &File, Name(u"\\CAPSULE.BIN"), Read, 0), EFI_SUCCESS);

  UINTN Size = 0;
  EXPECT_EQ(File->GetInfo(File, GuidArgument(EfiFileInfoGuid), &Size, nullptr), EFI_BUFFER_TOO_SMALL);
  // The name is 11 characters plus its terminator, so 24 bytes follow the fixed part.
  EXPECT_EQ(Size, SizeOfEfiFileInfo + sizeof(u"CAPSULE.BIN"));
  std::vector<UINT8> Buffer(Size);
  ASSERT_EQ(File->GetInfo(File, GuidArgument(EfiFileInfoGuid), &Size, Buffer.data()), EFI_SUCCESS);
  auto *Info = reinterpret_cast<EFI_FILE_INFO *>(Buffer.data());
  EXPECT_EQ(Info->Size, Buffer.size());
  EXPECT_EQ(Info->FileSize, 6u);
  EXPECT_EQ(Info->PhysicalSize, 512u);
  EXPECT_EQ(Info->Attribute, 0u);
  EXPECT_EQ(std::u16string(reinterpret_cast<CHAR16 *>(Buffer.data() + SizeOfEfiFileInfo)), u"CAPSULE.BIN");

  Size = 0;
  EXPECT_EQ(Root->GetInfo(Root, GuidArgument(EfiFileSystemInfoGuid), &Size, nullptr), EFI_BUFFER_TOO_SMALL);
  // Only a terminator follows the fixed part, since the volume label is empty.
  EXPECT_EQ(Size, SizeOfEfiFileSystemInfo + sizeof(CHAR16));
  std::vector<UINT8> System(Size);
  ASSERT_EQ(Root->GetInfo(Root, GuidArgument(EfiFileSystemInfoGuid), &Size, System.data()), EFI_SUCCESS);
  EXPECT_EQ(reinterpret_cast<EFI_FILE_SYSTEM_INFO *>(System.data())->FreeSpace, 0x12345u);

  // GetInfo has run four times by now, so call number 1 is counted from the arming.
  Volume.Fail(FileOperation::GetInfo, 1, EFI_DEVICE_ERROR);
  Size = Buffer.size();
  EXPECT_EQ(File->GetInfo(File, GuidArgument(EfiFileInfoGuid), &Size, Buffer.data()), EFI_DEVICE_ERROR);
  File->Close(File);
  Root->Close(Root);
}

TEST_F(SimulatedVolumesTest, DeleteRemovesTheFileAndAlwaysCloses) {
  EFI_FILE_PROTOCOL *Root = OpenRoot();
  EFI_FILE_PROTOCOL *File = nullptr;
  ASSERT_EQ(Root->Open(Root, &File, Name(u"\\CAPSULE.BIN"), ReadWrite, 0), EFI_SUCCESS);
  // Delete also ends the handle, so no Close follows and File can be reused.
  EXPECT_EQ(File->Delete(File), EFI_SUCCESS);
  EXPECT_EQ(Volume.File(u"CAPSULE.BIN"), nullptr);
  EXPECT_FALSE(Sim.Volumes().IsOpen(File));

  Volume.PutFile(u"KEEP.BIN", {1});
  Volume.SetReadOnly(true);
  ASSERT_EQ(Root->Open(Root, &File, Name(u"\\KEEP.BIN"), Read, 0), EFI_SUCCESS);
  // The file survives and the status is only a warning, yet the handle is closed all the same.
  EXPECT_EQ(File->Delete(File), EFI_WARN_DELETE_FAILURE);
  EXPECT_NE(Volume.File(u"KEEP.BIN"), nullptr);
  EXPECT_FALSE(Sim.Volumes().IsOpen(File));
  Root->Close(Root);
}

TEST_F(SimulatedVolumesTest, CallsThroughAClosedHandleAreFaults) {
  EFI_FILE_PROTOCOL *Root = OpenRoot();
  // Copied out first, because Root must not be dereferenced once it is closed.
  EFI_FILE_CLOSE Close = Root->Close;
  Root->Close(Root);
  EXPECT_EQ(Close(Root), EFI_INVALID_PARAMETER);
  ASSERT_EQ(Sim.Volumes().Faults().size(), 1u);
  Sim.Reset();  // forgets the fault for the tear-down check
}

}  // namespace
