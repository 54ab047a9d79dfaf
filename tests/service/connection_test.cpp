// SPDX-License-Identifier: BSD-2-Clause
// Bringing devices up: connect everything, or only the listed devices.
#include <memory>

#include "service/connection_policy.h"
#include "simulator/device_path_bytes.h"
#include "tests/service/service_fixture.h"

namespace {

// A started driver (it finds the DXE services table) with no calls recorded.
struct Platform : ServiceFixture {
  // The order matters: the table's presence must be settled before the driver starts and looks for
  // it, and the log is cleared last so that the start's own calls are not counted. EXPECT is used
  // because ASSERT cannot return from a constructor.
  explicit Platform(bool WithDxeServices = true) {
    Sim.SetDxeServicesPresent(WithDxeServices);
    EXPECT_EQ(StartDriver(), EFI_SUCCESS);
    Sim.Calls().Clear();
  }
  std::vector<ServiceCall> Connections() const {
    return const_cast<FirmwareSimulator &>(Sim).Calls().Of(Service::ConnectController);
  }
};

// One expected ConnectController call.
struct Connect {
  EFI_HANDLE Controller;
  // Tells a null remaining path from one that was passed; when false, Path stays empty.
  bool HasPath;
  Bytes Path;
  BOOLEAN Recursive;
};

// Compares the calls in order. The size check comes first and leaves the function on a mismatch,
// so the loop never indexes past Expected. No call may name a particular driver image.
void ExpectConnections(const std::vector<ServiceCall> &Calls, const std::vector<Connect> &Expected) {
  ASSERT_EQ(Calls.size(), Expected.size());
  for (UINTN Index = 0; Index < Calls.size(); ++Index) {
    SCOPED_TRACE(testing::Message() << "connection " << Index);
    EXPECT_EQ(Calls[Index].Controller, Expected[Index].Controller);
    EXPECT_EQ(Calls[Index].DriverImageHandle, nullptr);
    EXPECT_EQ(Calls[Index].HasRemainingPath, Expected[Index].HasPath);
    EXPECT_EQ(Calls[Index].RemainingPath, Expected[Index].Path);
    EXPECT_EQ(Calls[Index].Recursive, Expected[Index].Recursive);
  }
}

// A null text ends a table, so this one has no rows, and BringUpDevices then connects every handle
// instead of listed paths.
const ConnectListRow NoRows[] = {{nullptr, FALSE}};

TEST(Connection, WithoutAListEverythingIsConnectedWhileDriversAppear) {
  // Each successful dispatch brings another pass over the handles. Two scripted successes give
  // three passes, the third ending on the unscripted result; a success followed by a load error
  // gives two. Without DXE services there is nothing to dispatch and one pass is made. If the
  // handle search fails, neither a connection nor a dispatch happens.
  const struct {
    int Line;
    bool DxeServices;
    std::deque<EFI_STATUS> Dispatches;
    UINTN Passes;
    bool LocateFails;
  } Cases[] = {
      {__LINE__, true, {}, 1, false},
      {__LINE__, true, {EFI_SUCCESS, EFI_SUCCESS}, 3, false},
      {__LINE__, true, {EFI_SUCCESS, EFI_LOAD_ERROR}, 2, false},
      {__LINE__, false, {EFI_SUCCESS}, 1, false},
      {__LINE__, true, {EFI_SUCCESS}, 0, true},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(testing::Message() << "line " << Case.Line);
    Platform F(Case.DxeServices);
    F.AddVolume(1);
    F.Sim.Pci().AddRootBridge(DevicePath({PciRootNode()}));
    F.Sim.Connections().ScriptDispatch(Case.Dispatches);
    if (Case.LocateFails) F.Sim.Handles().LocateHandleBufferFaults().Arm(1, EFI_OUT_OF_RESOURCES);
    // Taken before the run: nothing here creates handles while connecting, so each pass must visit
    // exactly these, in this order.
    std::vector<EFI_HANDLE> All = F.Sim.Handles().Handles();
    BringUpDevices(NoRows);

    std::vector<Service> Expected;
    std::vector<Connect> Connections;
    for (UINTN Pass = 0; Pass < Case.Passes; ++Pass) {
      for (EFI_HANDLE Handle : All) {
        Expected.push_back(Service::ConnectController);
        Connections.push_back({Handle, false, {}, TRUE});
      }
      if (Case.DxeServices) Expected.push_back(Service::Dispatch);
    }
    // The stall comes once, after the last pass, even when no pass was made. It lasts 1000000
    // microseconds, one second.
    Expected.push_back(Service::Stall);
    EXPECT_EQ(F.ServiceOrder(), Expected);
    ExpectConnections(F.Connections(), Connections);
    EXPECT_EQ(F.Sim.Calls().Of(Service::Stall)[0].Microseconds, 1000000u);
    EXPECT_TRUE(F.Sim.Faults().empty());
    // The count is the same for one pass, three or none, so a handle buffer left over from any
    // pass would show here.
    EXPECT_EQ(F.Sim.Pool().LiveBlocks().size(), 2u);
  }
}

// PCI configuration space keeps the programming interface at offset 9, the subclass at 10 and the
// base class at 11. HeaderOfClass(1, 6, 1) therefore describes class 01, subclass 06, interface
// 01; the bytes not set stay zero.
PciHeader HeaderOfClass(UINT8 Base, UINT8 Sub, UINT8 Interface) {
  PciHeader Header{};
  Header[0] = 0x86;
  Header[1] = 0x80;
  Header[9] = Interface;
  Header[10] = Sub;
  Header[11] = Base;
  return Header;
}

// A display row: PciRoot(0)/Pci(2,0) leads to a PCI device whose class says
// whether it is VGA compatible.
TEST(Connection, VgaCompatibleDevicesOnTheListArePassedOver) {
  // Two patterns are passed over: 03/00 with interface 00, and 00/01 with whatever interface, as
  // the row with 05 shows. One differing byte is enough to be connected, as in 03/00/01. A class
  // that cannot be read counts as not VGA, so that device is connected too.
  const struct {
    int Line;
    bool DeviceEnumerated;
    UINT8 Base, Sub, Interface;
    bool ReadFails;
    bool Connected;
  } Cases[] = {
      {__LINE__, true, 0x03, 0x00, 0x00, false, false},  // VGA-compatible display controller
      {__LINE__, true, 0x00, 0x01, 0x00, false, false},  // VGA device from before class codes
      {__LINE__, true, 0x00, 0x01, 0x05, false, false},
      {__LINE__, true, 0x03, 0x80, 0x00, false, true},  // another display controller
      {__LINE__, true, 0x03, 0x00, 0x01, false, true},  // 8514-compatible
      {__LINE__, true, 0x03, 0x01, 0x00, false, true},
      {__LINE__, true, 0x00, 0x00, 0x00, false, true},
      {__LINE__, true, 0x01, 0x06, 0x01, false, true},  // a disk controller
      {__LINE__, true, 0x03, 0x00, 0x00, true, true},   // class unreadable
      {__LINE__, false, 0x03, 0x00, 0x00, false, true}, // the bus is not enumerated yet
  };
  const ConnectListRow Rows[] = {{u"PciRoot(0)/Pci(2,0)", TRUE}, {nullptr, FALSE}};
  for (const auto &Case : Cases) {
    SCOPED_TRACE(testing::Message() << "line " << Case.Line);
    Platform F;
    EFI_HANDLE Bridge = F.Sim.Pci().AddRootBridge(DevicePath({PciRootNode()}));
    EFI_HANDLE Device = nullptr;
    SimulatedPciDevice *Pci = nullptr;
    if (Case.DeviceEnumerated) {
      Pci = &F.Sim.Pci().AddDevice(HeaderOfClass(Case.Base, Case.Sub, Case.Interface),
                                   DevicePath({PciRootNode(), PciNode(2)}));
      Device = Pci->Handle();
      if (Case.ReadFails) Pci->ReadFaults().Arm(1, EFI_DEVICE_ERROR);
    }
    ConnectListedPaths(Rows);
    if (Pci != nullptr) {
      // The class is judged from a single read of 16 double words at offset 0, which is the
      // 64-byte standard header. The failing read is logged as well, so this also proves that it
      // is not repeated.
      ASSERT_EQ(Pci->Reads().size(), 1u);
      EXPECT_EQ(Pci->Reads()[0].Width, EfiPciIoWidthUint32);
      EXPECT_EQ(Pci->Reads()[0].Offset, 0u);
      EXPECT_EQ(Pci->Reads()[0].Count, 16u);
    }
    // A device that is passed over must cause no connection at all, not even one from the root
    // bridge toward it. The class check therefore has to come before the root bridge step.
    if (!Case.Connected) {
      EXPECT_TRUE(F.Connections().empty());
    } else if (Case.DeviceEnumerated) {
      // The root bridge step passes the path behind the bridge and is not recursive. Then the
      // device itself, matched whole, is connected without a path and with the row's TRUE.
      ExpectConnections(F.Connections(),
                        {{Bridge, true, DevicePath({PciNode(2)}), FALSE}, {Device, false, {}, TRUE}});
    } else {
      // Only the root bridge carries the path: connected toward the device
      // until the loop sees no progress.
      ExpectConnections(F.Connections(), {{Bridge, true, DevicePath({PciNode(2)}), FALSE},
                                          {Bridge, true, DevicePath({PciNode(2)}), FALSE},
                                          {Bridge, true, DevicePath({PciNode(2)}), FALSE}});
    }
    EXPECT_EQ(F.Sim.Pool().LiveBlocks().size(), 2u);  // the converted path is freed either way
  }
}

TEST(Connection, RootBridgesComeFirstOnlyForAPciPathBehindPnp0A03) {
  // The step needs both a first node with HID PNP0A03, which is what PciRoot(0) stands for, and a
  // PCI node behind it. The last two rows each break one of these conditions.
  const struct {
    int Line;
    const CHAR16 *Text;
    bool BridgesFirst;
  } Cases[] = {
      {__LINE__, u"PciRoot(0)/Pci(2,0)/Pci(0,0)", true},
      {__LINE__, u"Acpi(PNP0A03,0)/Pci(2,0)/Pci(0,0)", true},
      {__LINE__, u"Acpi(PNP0A08,0)/Pci(2,0)/Pci(0,0)", false},  // a PCI Express root bridge's HID
      {__LINE__, u"PciRoot(0)/Ata(0)", false},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(testing::Message() << "line " << Case.Line);
    Platform F;
    F.Sim.Pci().AddRootBridge(DevicePath({PciRootNode(0)}));
    // This second bridge is the probe. Its UID 1 does not match the rows' paths, so no path search
    // can find it and only the root bridge step would connect it.
    F.Sim.Pci().AddRootBridge(DevicePath({PciRootNode(1)}));
    std::vector<EFI_HANDLE> Bridges = F.Sim.Handles().HandlesWith(EfiPciRootBridgeIoProtocolGuid);
    const ConnectListRow Rows[] = {{Case.Text, FALSE}, {nullptr, FALSE}};
    ConnectListedPaths(Rows);
    std::vector<ServiceCall> Calls = F.Connections();
    // Both bridges get the same remainder: the path without its first node, whatever their UID.
    const Bytes PciPart = DevicePath({PciNode(2), PciNode(0)});
    if (Case.BridgesFirst) {
      // More calls may follow from the search for the path itself, so only the first two are
      // compared.
      ASSERT_GE(Calls.size(), 2u);
      ExpectConnections({Calls[0], Calls[1]}, {{Bridges[0], true, PciPart, FALSE}, {Bridges[1], true, PciPart, FALSE}});
    } else {
      for (const ServiceCall &Call : Calls) EXPECT_NE(Call.Controller, Bridges[1]);
    }
  }
}

TEST(Connection, AWholeMatchIsConnectedOnceWithTheRowsRecursiveFlag) {
  for (BOOLEAN Recursive : {FALSE, TRUE}) {
    SCOPED_TRACE(testing::Message() << "recursive " << int(Recursive));
    Platform F;
    // The volume's path equals the row's text in full, so nothing remains to be passed on. There
    // is no root bridge handle either, which leaves a single connection.
    SimulatedVolume &Volume = F.AddVolume(4);
    const ConnectListRow Rows[] = {{u"PciRoot(0)/Pci(4,0)/HD(1,MBR,0x1234,0x800,0x1000)", Recursive},
                                   {nullptr, FALSE}};
    BringUpDevices(Rows);
    ExpectConnections(F.Connections(), {{Volume.Handle(), false, {}, Recursive}});
    EXPECT_EQ(F.ServiceOrder(), (std::vector<Service>{Service::ConnectController, Service::Dispatch, Service::Stall}));
  }
}

TEST(Connection, AFailingConnectionIsRetriedWhileDriversAppear) {
  Platform F;
  SimulatedVolume &Volume = F.AddVolume(4);
  // Three failures outlast the two successful dispatches. Connections one and two fail and are
  // retried after a dispatch that succeeded; after the third, the dispatch brings no success and
  // the row is given up.
  F.Sim.Connections().ScriptConnect(Volume.Handle(), {EFI_NOT_FOUND, EFI_NOT_FOUND, EFI_NOT_FOUND});
  F.Sim.Connections().ScriptDispatch({EFI_SUCCESS, EFI_SUCCESS});
  const ConnectListRow Rows[] = {{u"PciRoot(0)/Pci(4,0)/HD(1,MBR,0x1234,0x800,0x1000)", TRUE}, {nullptr, FALSE}};
  BringUpDevices(Rows);
  using S = Service;
  // The fourth dispatch does not belong to the retries: it is the one made after the whole list,
  // just before the stall, also seen when a connection succeeds at once.
  EXPECT_EQ(F.ServiceOrder(), (std::vector<Service>{S::ConnectController, S::Dispatch, S::ConnectController,
                                                    S::Dispatch, S::ConnectController, S::Dispatch, S::Dispatch,
                                                    S::Stall}));
}

TEST(Connection, RowsThatDoNotConvertArePassedOver) {
  Platform F;
  SimulatedVolume &Volume = F.AddVolume(4);
  // An empty text costs only its own row and the walk goes on; a null text ends the table, even
  // with its flag set to TRUE.
  const ConnectListRow Rows[] = {{u"", TRUE},
                                 {u"PciRoot(0)/Pci(4,0)/HD(1,MBR,0x1234,0x800,0x1000)", TRUE},
                                 {nullptr, TRUE},
                                 {u"PciRoot(0)", TRUE}};  // behind the end of the table
  BringUpDevices(Rows);
  ExpectConnections(F.Connections(), {{Volume.Handle(), false, {}, TRUE}});
  EXPECT_EQ(F.Sim.Pool().LiveBlocks().size(), 2u);
}

TEST(Connection, WithoutDxeServicesTheListedBranchGoesStraightToTheStall) {
  Platform F(false);
  SimulatedVolume &Volume = F.AddVolume(4);
  // With no dispatcher to bring new drivers, the failed connection is not retried, and the
  // dispatch after the list is left out too.
  F.Sim.Connections().ScriptConnect(Volume.Handle(), {EFI_NOT_FOUND});
  const ConnectListRow Rows[] = {{u"PciRoot(0)/Pci(4,0)/HD(1,MBR,0x1234,0x800,0x1000)", TRUE}, {nullptr, FALSE}};
  BringUpDevices(Rows);
  EXPECT_EQ(F.ServiceOrder(), (std::vector<Service>{Service::ConnectController, Service::Stall}));
}

// Connections that change the handle database, as a bus driver would.
std::vector<std::unique_ptr<Bytes>> ChildPaths;
// Boot services are plain function pointers that cannot carry state, so BusConnect takes its
// script from these globals. BusPlatform resets them for each test.
std::map<EFI_HANDLE, Bytes> ChildOnConnect;  // controller -> path of the child it produces
bool Alternate;
UINTN AlternateCalls;
EFI_CONNECT_CONTROLLER SimulatorConnect;

EFI_STATUS EFIAPI BusConnect(EFI_HANDLE Controller, EFI_HANDLE *Drivers, EFI_DEVICE_PATH_PROTOCOL *Remaining,
                             BOOLEAN Recursive) {
  // The simulator's own service runs first, so the call is logged and its scripted status returned
  // unchanged.
  EFI_STATUS Status = SimulatorConnect(Controller, Drivers, Remaining, Recursive);
  HandleDatabase &Handles = FirmwareSimulator::Active()->Handles();
  auto Child = ChildOnConnect.find(Controller);
  if (Child != ChildOnConnect.end()) {
    // The handle database gets a bare pointer to the path, so ChildPaths has to keep the bytes
    // alive for as long as the handle is used.
    ChildPaths.push_back(std::make_unique<Bytes>(Child->second));
    Handles.AddProtocol(Handles.NewHandle(), EfiDevicePathProtocolGuid, ChildPaths.back()->data());
    // A controller produces its child only once; connecting it again adds no handle, which lets
    // the loop run out of progress.
    ChildOnConnect.erase(Child);
  }
  // Two handles of the same path take turns at the front: each search finds
  // another handle, but no further along the path.
  if (Alternate && ++AlternateCalls < 10) {
    std::vector<EFI_HANDLE> Order = Handles.Handles();
    Handles.Reorder({Order[1], Order[0]});
  }
  return Status;
}

struct BusPlatform : Platform {
  BusPlatform() {
    // The original must be saved before the table entry is replaced, or BusConnect would have
    // nothing to forward to. The driver has already been started by the base class here.
    SimulatorConnect = Sim.BootServices()->ConnectController;
    Sim.BootServices()->ConnectController = BusConnect;
    ChildPaths.clear();
    ChildOnConnect.clear();
    Alternate = false;
    AlternateCalls = 0;
  }
};

TEST(Connection, TheLoopFollowsTheHandlesThatConnectionsCreate) {
  BusPlatform F;
  EFI_HANDLE Bridge = F.Sim.Pci().AddRootBridge(DevicePath({PciRootNode()}));
  // The child covers the path up to Pci(2,0), so once it exists only Pci(0,0) is left. No handle
  // ever matches the whole path, which is why the row's TRUE appears in none of the calls.
  ChildOnConnect[Bridge] = DevicePath({PciRootNode(), PciNode(2)});
  const ConnectListRow Rows[] = {{u"PciRoot(0)/Pci(2,0)/Pci(0,0)", TRUE}, {nullptr, FALSE}};
  ConnectListedPaths(Rows);
  std::vector<ServiceCall> Calls = F.Connections();
  ASSERT_EQ(Calls.size(), 3u);
  // A new handle is listed last, so the child is found at the back.
  EFI_HANDLE Child = F.Sim.Handles().Handles().back();
  // The root bridge step makes the PCI device appear; the loop then connects
  // it toward the rest of the path until no new handle turns up.
  ExpectConnections(Calls, {{Bridge, true, DevicePath({PciNode(2), PciNode(0)}), FALSE},
                            {Child, true, DevicePath({PciNode(0)}), FALSE},
                            {Child, true, DevicePath({PciNode(0)}), FALSE}});
}

TEST(Connection, TheLoopEndsWhenThePathRemainingGetsNoShorter) {
  BusPlatform F;
  const Bytes Root = DevicePath({PciRootNode()});
  for (int Index = 0; Index < 2; ++Index) {
    ChildPaths.push_back(std::make_unique<Bytes>(Root));
    F.Sim.Handles().AddProtocol(F.Sim.Handles().NewHandle(), EfiDevicePathProtocolGuid, ChildPaths.back()->data());
  }
  // Moves the two handles just added to the front, because BusConnect swaps the first two entries
  // of the database.
  F.Sim.Handles().Reorder({F.Sim.Handles().Handles()[F.Sim.Handles().Handles().size() - 2],
                           F.Sim.Handles().Handles().back()});
  Alternate = true;
  const ConnectListRow Rows[] = {{u"PciRoot(0)/Pci(2,0)", TRUE}, {nullptr, FALSE}};
  ConnectListedPaths(Rows);
  std::vector<ServiceCall> Calls = F.Connections();
  // These handles carry a device path but no root bridge protocol, so both calls come from the
  // loop. The second handle differs from the first yet leaves the same Pci(2,0) to go, and that
  // ends it.
  ASSERT_EQ(Calls.size(), 2u);
  EXPECT_NE(Calls[0].Controller, Calls[1].Controller);
  EXPECT_EQ(Calls[1].RemainingPath, DevicePath({PciNode(2)}));
}

TEST(Connection, RootBridgePathsReportTheLastConnection) {
  // Only the last bridge decides the result: an error on the first of two is forgotten, one on the
  // second is returned. A single bridge is first and last at once, so its error counts. With no
  // bridge the result is EFI_NOT_FOUND.
  const struct {
    int Line;
    UINTN Bridges;
    std::deque<EFI_STATUS> First, Last;
    EFI_STATUS Expected;
  } Cases[] = {
      {__LINE__, 0, {}, {}, EFI_NOT_FOUND},
      {__LINE__, 2, {}, {}, EFI_SUCCESS},
      {__LINE__, 2, {EFI_NOT_FOUND}, {}, EFI_SUCCESS},
      {__LINE__, 2, {}, {EFI_DEVICE_ERROR}, EFI_DEVICE_ERROR},
      {__LINE__, 1, {EFI_NOT_FOUND}, {}, EFI_NOT_FOUND},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(testing::Message() << "line " << Case.Line);
    Platform F;
    std::vector<EFI_HANDLE> Bridges;
    for (UINTN Index = 0; Index < Case.Bridges; ++Index) {
      Bridges.push_back(F.Sim.Pci().AddRootBridge(DevicePath({PciRootNode(static_cast<UINT32>(Index))})));
    }
    if (!Bridges.empty()) {
      F.Sim.Connections().ScriptConnect(Bridges.front(), Case.First);
      if (Bridges.size() > 1) F.Sim.Connections().ScriptConnect(Bridges.back(), Case.Last);
    }
    Bytes Remaining = DevicePath({PciNode(2)});
    EXPECT_EQ(ConnectRootBridgePaths(reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(Remaining.data())), Case.Expected);
    // A failure does not end the round: the remaining bridges are still connected.
    EXPECT_EQ(F.Connections().size(), Case.Bridges);
    EXPECT_EQ(F.Sim.Pool().LiveBlocks().size(), 2u);
  }
  Platform F;
  EXPECT_EQ(ConnectRootBridgePaths(nullptr), EFI_INVALID_PARAMETER);
}

TEST(Connection, AllocationFailuresOnlyShortenTheWork) {
  static const ConnectListRow Rows[] = {{u"PciRoot(0)/Pci(2,0)", TRUE},
                                        {u"PciRoot(0)/Pci(4,0)/HD(1,MBR,0x1234,0x800,0x1000)", FALSE},
                                        {nullptr, FALSE}};
  // Runs both branches, connecting everything and following the list. The first row's device has
  // class 01/06/01, so it is not passed over as VGA and its connections are part of the sweep.
  for (const ConnectListRow *Table : {NoRows, Rows}) {
    SweepAllocations(
        [](ServiceFixture &F) {
          EXPECT_EQ(F.StartDriver(), EFI_SUCCESS);
          F.Sim.Pci().AddRootBridge(DevicePath({PciRootNode()}));
          F.Sim.Pci().AddDevice(HeaderOfClass(1, 6, 1), DevicePath({PciRootNode(), PciNode(2)}));
          F.AddVolume(4);
        },
        [Table](ServiceFixture &) {
          // BringUpDevices reports no status, so success is returned for it. What counts is the
          // check below: whichever allocation fails, the run must still reach its one stall.
          BringUpDevices(Table);
          return EFI_SUCCESS;
        },
        [](ServiceFixture &F, EFI_STATUS) { EXPECT_EQ(F.Sim.Calls().Of(Service::Stall).size(), 1u); });
  }
}

}  // namespace
