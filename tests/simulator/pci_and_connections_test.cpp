// SPDX-License-Identifier: BSD-2-Clause
#include <gtest/gtest.h>

#include "platform/firmware_tables.h"
#include "simulator/device_path_bytes.h"
#include "simulator/firmware_simulator.h"

namespace {

class PciAndConnectionsTest : public ::testing::Test {
 protected:
  FirmwareSimulator Sim;
};

TEST_F(PciAndConnectionsTest, ConfigurationReadsHonourWidthOffsetAndCount) {
  PciHeader Header{};
  // Each byte holds its offset plus one, so a wrong offset or width shows up in the data: a 32-bit
  // read at offset 8 must give 9, 10, 11, 12.
  for (UINTN I = 0; I < Header.size(); ++I) Header[I] = static_cast<UINT8>(I + 1);
  SimulatedPciDevice &Device = Sim.Pci().AddDevice(Header, DevicePath({DevicePathNode(1, 1, {0, 2})}));
  VOID *Found = nullptr;
  ASSERT_EQ(gBootServices->HandleProtocol(Device.Handle(), GuidArgument(EfiPciIoProtocolGuid), &Found), EFI_SUCCESS);
  auto *PciIo = static_cast<EFI_PCI_IO_PROTOCOL *>(Found);

  struct Case {
    int Line;
    EFI_PCI_IO_PROTOCOL_WIDTH Width;
    UINT32 Offset;
    UINTN Count;
    EFI_STATUS Status;
    std::vector<UINT8> Expected;
  };
  // Count is in units of the width, not bytes. Two 16-bit units at 62 cover offsets 62 to 65: the
  // last two header bytes, then zeros beyond the 64-byte header. A 32-bit read at 2 is misaligned,
  // and two at 252 would end at 260, past a 256-byte configuration space. FIFO widths are refused
  // as an invalid parameter.
  const Case Cases[] = {
      {__LINE__, EfiPciIoWidthUint32, 8, 1, EFI_SUCCESS, {9, 10, 11, 12}},
      {__LINE__, EfiPciIoWidthUint8, 11, 1, EFI_SUCCESS, {12}},
      {__LINE__, EfiPciIoWidthUint16, 62, 2, EFI_SUCCESS, {63, 64, 0, 0}},
      {__LINE__, EfiPciIoWidthUint32, 2, 1, EFI_UNSUPPORTED, {}},
      {__LINE__, EfiPciIoWidthUint32, 252, 2, EFI_UNSUPPORTED, {}},
      {__LINE__, EfiPciIoWidthFifoUint32, 0, 1, EFI_INVALID_PARAMETER, {}},
  };
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    UINT8 Buffer[16] = {};
    EXPECT_EQ(PciIo->Pci.Read(PciIo, Test.Width, Test.Offset, Test.Count, Buffer), Test.Status);
    // Refused reads have an empty Expected, so for them only the status counts.
    EXPECT_EQ(std::vector<UINT8>(Buffer, Buffer + Test.Expected.size()), Test.Expected);
  }
  UINT8 Whole[64] = {};
  ASSERT_EQ(PciIo->Pci.Read(PciIo, EfiPciIoWidthUint32, 0, 16, Whole), EFI_SUCCESS);
  EXPECT_EQ(std::vector<UINT8>(Whole, Whole + 64), std::vector<UINT8>(Header.begin(), Header.end()));
  Device.ReadFaults().Arm(1, EFI_DEVICE_ERROR);
  EXPECT_EQ(PciIo->Pci.Read(PciIo, EfiPciIoWidthUint32, 0, 16, Whole), EFI_DEVICE_ERROR);
  // Refused and faulted reads are logged too: six cases, the whole-header read and the armed
  // failure make eight.
  EXPECT_EQ(Device.Reads().size(), std::size(Cases) + 2);
}

TEST_F(PciAndConnectionsTest, ConnectAndDispatchFollowTheirScriptsAndAreRecordedInOrder) {
  std::vector<UINT8> Path = DevicePath({DevicePathNode(1, 1, {0, 2})});
  EFI_HANDLE Bridge = Sim.Pci().AddRootBridge(Path);
  EFI_HANDLE Other = Sim.Handles().NewHandle();
  // A script is used up one result per call. Afterwards ConnectController falls back to
  // EFI_SUCCESS and Dispatch to EFI_NOT_FOUND, so one entry each is enough to see both the
  // scripted and the default answer.
  Sim.Connections().ScriptConnect(Bridge, {EFI_NOT_FOUND});
  Sim.Connections().ScriptDispatch({EFI_SUCCESS});
  EFI_DXE_SERVICES *Dxe = Sim.DxeServices();

  auto *Remaining = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(Path.data());
  EXPECT_EQ(gBootServices->ConnectController(Bridge, nullptr, Remaining, FALSE), EFI_NOT_FOUND);
  EXPECT_EQ(Dxe->Dispatch(), EFI_SUCCESS);
  EXPECT_EQ(gBootServices->ConnectController(Bridge, nullptr, Remaining, FALSE), EFI_SUCCESS);
  EXPECT_EQ(Dxe->Dispatch(), EFI_NOT_FOUND) << "nothing left to dispatch";
  EXPECT_EQ(gBootServices->ConnectController(Other, nullptr, nullptr, TRUE), EFI_SUCCESS);
  EXPECT_EQ(gBootServices->Stall(1000000), EFI_SUCCESS);

  const std::vector<ServiceCall> &Calls = Sim.Calls().All();
  std::vector<Service> Kinds;
  for (const auto &Call : Calls) Kinds.push_back(Call.Called);
  // The list is complete: adding the bridge, the handle and the scripts directly through Sim
  // leaves no entry in the log.
  EXPECT_EQ(Kinds, (std::vector<Service>{Service::ConnectController, Service::Dispatch, Service::ConnectController,
                                         Service::Dispatch, Service::ConnectController, Service::Stall}));
  // Indexes follow the call order above: 0 is the first connect of Bridge, 4 the recursive connect
  // of Other without a path, 5 the stall.
  EXPECT_EQ(Calls[0].Controller, Bridge);
  EXPECT_TRUE(Calls[0].HasRemainingPath);
  EXPECT_EQ(Calls[0].RemainingPath, Path);
  EXPECT_EQ(Calls[0].Recursive, FALSE);
  EXPECT_FALSE(Calls[4].HasRemainingPath);
  EXPECT_EQ(Calls[4].Recursive, TRUE);
  EXPECT_EQ(Calls[5].Microseconds, 1000000u);
}

TEST_F(PciAndConnectionsTest, ConfigurationTableHoldsTheDxeServicesUnlessSwitchedOff) {
  EFI_SYSTEM_TABLE *System = Sim.SystemTable();
  ASSERT_EQ(System->NumberOfTableEntries, 2u);
  EXPECT_FALSE(SameGuid(System->ConfigurationTable[0].VendorGuid, EfiDxeServicesTableGuid));
  EXPECT_TRUE(SameGuid(System->ConfigurationTable[1].VendorGuid, EfiDxeServicesTableGuid));
  EXPECT_EQ(System->ConfigurationTable[1].VendorTable, Sim.DxeServices());
  // The table already handed out changes in place. The DXE entry sits last, so a count of 1 leaves
  // index 1 outside the table.
  Sim.SetDxeServicesPresent(false);
  EXPECT_EQ(System->NumberOfTableEntries, 1u);
}

}  // namespace
