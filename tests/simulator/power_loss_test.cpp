// SPDX-License-Identifier: BSD-2-Clause
#include "simulator/power_loss.h"

#include <gtest/gtest.h>

#include "platform/firmware_tables.h"
#include "simulator/device_path_bytes.h"
#include "simulator/firmware_simulator.h"

namespace {

constexpr EFI_GUID VendorGuid = {0x711C703F, 0xC285, 0x4B10, {0xA3, 0xB0, 0x36, 0xEC, 0xBD, 0x3C, 0x8B, 0xE2}};
constexpr UINT32 NonVolatile = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;
constexpr UINT64 Create = EFI_FILE_MODE_CREATE | EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE;

// UEFI prototypes take names as non-const CHAR16 pointers. The cast only drops const, so a callee
// must not write through the result, which points at a literal.
CHAR16 *Name(const char16_t *Text) { return const_cast<CHAR16 *>(Text); }

class PowerLossTest : public ::testing::Test {
 protected:
  PowerLossTest() : Volume(Sim.Volumes().Add(DevicePath({DevicePathNode(4, 1, {1, 0, 0, 0})}))) {}
  void TearDown() override { EXPECT_TRUE(Sim.Faults().empty()); }

  // OpenVolume, Open (creating), Write of Data, Close, Close: five storage calls.
  EFI_STATUS WriteFile(const char16_t *FileName, std::vector<UINT8> Data) {
    EFI_FILE_PROTOCOL *Root = nullptr;
    EFI_STATUS Status = Volume.Interface()->OpenVolume(Volume.Interface(), &Root);
    // Nothing was opened, so there is nothing to close.
    if (EFI_ERROR(Status)) return Status;
    EFI_FILE_PROTOCOL *File = nullptr;
    Status = Root->Open(Root, &File, Name(FileName), Create, 0);
    if (!EFI_ERROR(Status)) {
      UINTN Size = Data.size();
      Status = File->Write(File, &Size, Data.data());
      // Runs after a failed Write as well, so that no file stays open. Close results are dropped:
      // with a cut after call 3 both closes are refused, yet the function reports the Write's
      // success.
      File->Close(File);
    }
    Root->Close(Root);
    return Status;
  }
  EFI_STATUS SetVariable(const char16_t *VariableName, UINT8 Value) {
    return gRuntimeServices->SetVariable(Name(VariableName), const_cast<EFI_GUID *>(&VendorGuid), NonVolatile, 1,
                                         &Value);
  }

  // Must stay declared before Volume, whose initializer calls into Sim. The reference remains
  // usable across Sim.Reset().
  FirmwareSimulator Sim;
  SimulatedVolume &Volume;
};

TEST_F(PowerLossTest, StorageCallsAfterTheCutFailWithoutEffect) {
  struct Case {
    int Line;
    UINTN CutAfter;
    bool FileWritten;  // the Write (call 3) took effect
    bool FileExists;   // the creating Open (call 2) took effect
    bool VariableSet;  // the SetVariable (call 6) took effect; a GetVariable is call 7
  };
  // With a cut after 2, OpenVolume and the creating Open pass and the Write is refused, so the
  // file exists but is empty. After 5 the whole file sequence is through and SetVariable, call 6,
  // is the first refused. After 7 even the closing GetVariable passes.
  const Case Cases[] = {
      {__LINE__, 0, false, false, false}, {__LINE__, 1, false, false, false}, {__LINE__, 2, false, true, false},
      {__LINE__, 3, true, true, false},   {__LINE__, 5, true, true, false},   {__LINE__, 7, true, true, true},
  };
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    Sim.Reset();
    // Reset keeps files and non-volatile variables, so the previous case's results have to be
    // undone by hand, before the cut is set.
    Volume.RemoveFile(u"A");
    Sim.Variables().Put(u"V", VendorGuid, NonVolatile, {0});
    Sim.Power().CutAfter(Test.CutAfter);
    EFI_STATUS Written = WriteFile(u"A", {1, 2, 3});
    EFI_STATUS Set = SetVariable(u"V", 9);
    EXPECT_EQ(Written, Test.FileWritten ? EFI_SUCCESS : EFI_DEVICE_ERROR);
    EXPECT_EQ(Set, Test.VariableSet ? EFI_SUCCESS : EFI_DEVICE_ERROR);
    EXPECT_EQ(Volume.File(u"A") != nullptr, Test.FileExists);
    if (Volume.File(u"A") != nullptr) {
      EXPECT_EQ(*Volume.File(u"A"), Test.FileWritten ? std::vector<UINT8>({1, 2, 3}) : std::vector<UINT8>{});
    }
    EXPECT_EQ(Sim.Variables().Find(u"V", VendorGuid)->Data, std::vector<UINT8>{Test.VariableSet ? UINT8(9) : UINT8(0)});
    // Reaching the limit does not switch the power off by itself; the next call does. With 7, only
    // six calls have been made here, so the power is still on.
    EXPECT_EQ(Sim.Power().IsOff(), Test.CutAfter < 6) << "off once a call was refused";
    EXPECT_EQ(Sim.Volumes().OpenFileCount(), 0u) << "handles are released all the same";
    UINTN Value = 0;
    UINTN Size = sizeof(Value);
    EXPECT_EQ(gRuntimeServices->GetVariable(Name(u"V"), const_cast<EFI_GUID *>(&VendorGuid), nullptr, &Size, &Value),
              Test.CutAfter < 7 ? EFI_DEVICE_ERROR : EFI_SUCCESS)
        << "reads fail too";
  }
}

TEST_F(PowerLossTest, TornWriteStoresThePartThatReachedTheDisk) {
  struct Case {
    int Line;
    UINTN Bytes;
    std::vector<UINT8> Stored;
  };
  const Case Cases[] = {
      {__LINE__, 0, {}},
      {__LINE__, 2, {1, 2}},
      {__LINE__, 4, {1, 2, 3, 4}},
      {__LINE__, 9, {1, 2, 3, 4}},  // no more than the Write carried
  };
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    Sim.Reset();
    Volume.RemoveFile(u"A");
    Volume.RemoveFile(u"B");
    ASSERT_EQ(WriteFile(u"A", {9}), EFI_SUCCESS);  // the first Write goes through whole
    // Writes are counted from this call on. The {9} above does not count, {8} is the first and the
    // write to B is the second, which is the torn one.
    Sim.Power().TearWrite(2, Test.Bytes);
    EXPECT_EQ(WriteFile(u"A", {8}), EFI_SUCCESS);
    EXPECT_EQ(WriteFile(u"B", {1, 2, 3, 4}), EFI_DEVICE_ERROR);
    EXPECT_TRUE(Sim.Power().IsOff());
    // With 0 bytes the file still exists, empty, because the creating Open went through before the
    // tear.
    EXPECT_EQ(*Volume.File(u"B"), Test.Stored);
    EXPECT_EQ(WriteFile(u"A", {7}), EFI_DEVICE_ERROR);
    EXPECT_EQ(*Volume.File(u"A"), std::vector<UINT8>{8});
    // The writes of {9}, {8} and the torn one count. The attempt with {7} fails after the power is
    // gone and is not counted.
    EXPECT_EQ(Sim.Power().Writes(), 3u);
  }
}

TEST_F(PowerLossTest, ResetBringsThePowerBackAndStartsTheCountsAgain) {
  Sim.Power().CutAfter(1);
  // OpenVolume is the one call allowed; the creating Open is refused, and so is the Close of the
  // root.
  EXPECT_EQ(WriteFile(u"A", {1}), EFI_DEVICE_ERROR);
  EXPECT_EQ(Sim.Power().StorageCalls(), 1u) << "calls after the cut are not counted";
  Sim.Reset();
  EXPECT_FALSE(Sim.Power().IsOff());
  EXPECT_EQ(Sim.Power().StorageCalls(), 0u);
  EXPECT_EQ(WriteFile(u"A", {1}), EFI_SUCCESS);
  EXPECT_EQ(Sim.Power().StorageCalls(), 5u);
  EXPECT_EQ(Sim.Power().Writes(), 1u);
  EXPECT_EQ(*Volume.File(u"A"), std::vector<UINT8>{1});
}

}  // namespace
