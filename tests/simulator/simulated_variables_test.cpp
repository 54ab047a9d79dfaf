// SPDX-License-Identifier: BSD-2-Clause
#include "simulator/simulated_variables.h"

#include <gtest/gtest.h>

#include "platform/firmware_tables.h"
#include "simulator/firmware_simulator.h"

namespace {

constexpr EFI_GUID VendorGuid = {0x711C703F, 0xC285, 0x4B10, {0xA3, 0xB0, 0x36, 0xEC, 0xBD, 0x3C, 0x8B, 0xE2}};
constexpr UINT32 NvBsRt = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

CHAR16 *Name(const char16_t *Text) { return const_cast<CHAR16 *>(Text); }

class SimulatedVariablesTest : public ::testing::Test {
 protected:
  FirmwareSimulator Sim;
  EFI_GUID *Guid = GuidArgument(VendorGuid);
};

TEST_F(SimulatedVariablesTest, SizeQueryThenReadGivesDataAndAttributes) {
  UINT8 Data[5] = {1, 2, 3, 4, 5};
  ASSERT_EQ(gRuntimeServices->SetVariable(Name(u"Record"), Guid, NvBsRt, sizeof(Data), Data), EFI_SUCCESS);

  UINTN Size = 0;
  UINT32 Attributes = 0;
  // Size 0 with a null buffer is the size query: the call fails but puts the needed 5 into Size.
  EXPECT_EQ(gRuntimeServices->GetVariable(Name(u"Record"), Guid, &Attributes, &Size, nullptr), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(Size, 5u);
  // One byte less than the 5 stored, to test the edge of the size check.
  Size = 4;
  UINT8 Small[4] = {};
  EXPECT_EQ(gRuntimeServices->GetVariable(Name(u"Record"), Guid, nullptr, &Size, Small), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(Small[0], 0) << "nothing copied into a buffer that is too small";

  UINT8 Read[8] = {};
  Size = sizeof(Read);
  EXPECT_EQ(gRuntimeServices->GetVariable(Name(u"Record"), Guid, &Attributes, &Size, Read), EFI_SUCCESS);
  EXPECT_EQ(Size, 5u);
  EXPECT_EQ(Attributes, NvBsRt);
  EXPECT_EQ(std::vector<UINT8>(Read, Read + 5), std::vector<UINT8>(Data, Data + 5));

  EXPECT_EQ(gRuntimeServices->GetVariable(Name(u"record"), Guid, nullptr, &Size, Read), EFI_NOT_FOUND)
      << "names compare with letter case";
}

TEST_F(SimulatedVariablesTest, SizeZeroDeletesAndOtherAttributesAreRefused) {
  UINT64 Zero = 0;
  ASSERT_EQ(gRuntimeServices->SetVariable(Name(u"Data"), Guid, NvBsRt, 8, &Zero), EFI_SUCCESS);
  // The variable already exists with NvBsRt, so the lookup after both refusals can show that
  // neither changed it.
  EXPECT_EQ(gRuntimeServices->SetVariable(Name(u"Data"), Guid, EFI_VARIABLE_BOOTSERVICE_ACCESS, 8, &Zero),
            EFI_INVALID_PARAMETER);
  EXPECT_EQ(gRuntimeServices->SetVariable(Name(u"Data"), Guid, EFI_VARIABLE_RUNTIME_ACCESS, 8, &Zero),
            EFI_INVALID_PARAMETER);
  EXPECT_EQ(Sim.Variables().Find(u"Data", VendorGuid)->Attributes, NvBsRt);
  // A write of zero bytes deletes; the repeat finds nothing left to delete.
  EXPECT_EQ(gRuntimeServices->SetVariable(Name(u"Data"), Guid, NvBsRt, 0, nullptr), EFI_SUCCESS);
  EXPECT_EQ(Sim.Variables().Find(u"Data", VendorGuid), nullptr);
  EXPECT_EQ(gRuntimeServices->SetVariable(Name(u"Data"), Guid, NvBsRt, 0, nullptr), EFI_NOT_FOUND);
}

TEST_F(SimulatedVariablesTest, ArmedFaultsFailTheChosenCall) {
  UINT8 Byte = 7;
  // A is call 1 and is stored; B is call 2 and fails without leaving an entry.
  Sim.Variables().SetFaults().Arm(2, EFI_DEVICE_ERROR);
  EXPECT_EQ(gRuntimeServices->SetVariable(Name(u"A"), Guid, NvBsRt, 1, &Byte), EFI_SUCCESS);
  EXPECT_EQ(gRuntimeServices->SetVariable(Name(u"B"), Guid, NvBsRt, 1, &Byte), EFI_DEVICE_ERROR);
  EXPECT_EQ(Sim.Variables().Find(u"B", VendorGuid), nullptr);
  // Reads are counted apart from writes. The fault hits once, so the second read succeeds.
  Sim.Variables().GetFaults().Arm(1, EFI_DEVICE_ERROR);
  UINTN Size = 1;
  EXPECT_EQ(gRuntimeServices->GetVariable(Name(u"A"), Guid, nullptr, &Size, &Byte), EFI_DEVICE_ERROR);
  EXPECT_EQ(gRuntimeServices->GetVariable(Name(u"A"), Guid, nullptr, &Size, &Byte), EFI_SUCCESS);
}

TEST(SimulatedClockTest, GetTimeGivesTheSetTimeOrTheArmedFault) {
  FirmwareSimulator Sim;
  Sim.Clock().SetTimeOfDay(9, 45, 1);
  EFI_TIME Time{};
  ASSERT_EQ(gRuntimeServices->GetTime(&Time, nullptr), EFI_SUCCESS);
  EXPECT_EQ(Time.Hour, 9);
  EXPECT_EQ(Time.Minute, 45);
  EXPECT_EQ(Time.Second, 1);
  // GetTime was called once already, so the number counts from the arming.
  Sim.Clock().GetTimeFaults().Arm(1, EFI_DEVICE_ERROR);
  EFI_TIME Untouched{};
  EXPECT_EQ(gRuntimeServices->GetTime(&Untouched, nullptr), EFI_DEVICE_ERROR);
  EXPECT_EQ(Untouched.Hour, 0);
}

}  // namespace
