// SPDX-License-Identifier: BSD-2-Clause
#include "simulator/handle_database.h"

#include <gtest/gtest.h>

#include "platform/firmware_tables.h"
#include "simulator/device_path_bytes.h"
#include "simulator/firmware_simulator.h"

namespace {

constexpr EFI_GUID TestProtocolGuid = {0x1234, 0x5678, 0x9ABC, {1, 2, 3, 4, 5, 6, 7, 8}};

// PciSlot and PciOtherSlot have equal length and differ only in the last payload byte, so a path
// lookup can tell them apart only by comparing node contents.
const std::vector<UINT8> PciRoot = DevicePathNode(2, 1, {0xD0, 0x41, 0x03, 0x0A, 0, 0, 0, 0});
const std::vector<UINT8> PciSlot = DevicePathNode(1, 1, {0, 2});
const std::vector<UINT8> PciOtherSlot = DevicePathNode(1, 1, {0, 3});
const std::vector<UINT8> Sata = DevicePathNode(3, 18, {0, 0, 0xFF, 0xFF, 0, 0});

class HandleDatabaseTest : public ::testing::Test {
 protected:
  // Runs while Sim is still alive, since members are destroyed after TearDown. A test that
  // provokes a fault on purpose therefore cannot use this fixture as it stands.
  void TearDown() override {
    EXPECT_TRUE(Sim.Faults().empty());
    EXPECT_TRUE(Sim.Pool().LiveBlocks().empty()) << "leaked pool blocks";
  }

  // Registers Path.data() itself as the interface, which is why Path comes by reference: the
  // caller's vector must outlive the handle's use and must not be resized. The test protocol's
  // interface is merely some non-null address, as the lookups that use this helper compare
  // handles.
  EFI_HANDLE AddPathHandle(std::vector<UINT8> &Path, bool WithProtocol) {
    EFI_HANDLE Handle = Sim.Handles().NewHandle();
    Sim.Handles().AddProtocol(Handle, EfiDevicePathProtocolGuid, Path.data());
    if (WithProtocol) Sim.Handles().AddProtocol(Handle, TestProtocolGuid, &Path);
    return Handle;
  }

  FirmwareSimulator Sim;
};

TEST_F(HandleDatabaseTest, InstallOnNullSlotMakesANewHandle) {
  int First = 0, Second = 0;
  // A null handle asks for a new one, which the call writes back into the slot. The second install
  // then passes the filled slot and so targets the same handle.
  EFI_HANDLE Handle = nullptr;
  ASSERT_EQ(gBootServices->InstallProtocolInterface(&Handle, GuidArgument(TestProtocolGuid), EFI_NATIVE_INTERFACE,
                                                    &First),
            EFI_SUCCESS);
  ASSERT_NE(Handle, nullptr);
  EXPECT_EQ(Sim.Handles().Handles(), std::vector<EFI_HANDLE>{Handle});
  // The same protocol twice on one handle is refused; another handle is fine.
  EXPECT_EQ(gBootServices->InstallProtocolInterface(&Handle, GuidArgument(TestProtocolGuid), EFI_NATIVE_INTERFACE,
                                                    &Second),
            EFI_INVALID_PARAMETER);
  VOID *Found = nullptr;
  EXPECT_EQ(gBootServices->HandleProtocol(Handle, GuidArgument(TestProtocolGuid), &Found), EFI_SUCCESS);
  // Still the first interface: the refused install did not replace it.
  EXPECT_EQ(Found, &First);
  EXPECT_EQ(gBootServices->HandleProtocol(Handle, GuidArgument(EfiPciIoProtocolGuid), &Found), EFI_UNSUPPORTED);
}

TEST_F(HandleDatabaseTest, ArmedInstallFaultFailsOnlyThatCall) {
  int Interface = 0;
  // The count starts at the next install, so with 2 the first passes, the second fails and the
  // third passes again, because an armed fault fires once.
  Sim.Handles().InstallFaults().Arm(2, EFI_OUT_OF_RESOURCES);
  EFI_HANDLE First = nullptr, Second = nullptr, Third = nullptr;
  EFI_GUID *Guid = GuidArgument(TestProtocolGuid);
  EXPECT_EQ(gBootServices->InstallProtocolInterface(&First, Guid, EFI_NATIVE_INTERFACE, &Interface), EFI_SUCCESS);
  EXPECT_EQ(gBootServices->InstallProtocolInterface(&Second, Guid, EFI_NATIVE_INTERFACE, &Interface),
            EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(Second, nullptr);
  EXPECT_EQ(gBootServices->InstallProtocolInterface(&Third, Guid, EFI_NATIVE_INTERFACE, &Interface), EFI_SUCCESS);
  // Two handles from three calls: the refused install neither filled its slot nor left a handle
  // behind.
  EXPECT_EQ(Sim.Handles().Handles().size(), 2u);
}

TEST_F(HandleDatabaseTest, LocateHandleBufferFollowsTheHandleOrderAndUsesThePool) {
  int Interface = 0;
  EFI_HANDLE A = Sim.Handles().NewHandle(), B = Sim.Handles().NewHandle(), C = Sim.Handles().NewHandle();
  Sim.Handles().AddProtocol(A, TestProtocolGuid, &Interface);
  Sim.Handles().AddProtocol(C, TestProtocolGuid, &Interface);
  // Handles named here move to the front in the given order and the rest follow, so A, B, C
  // becomes C, B, A.
  Sim.Handles().Reorder({C, B});

  struct Case {
    int Line;
    EFI_LOCATE_SEARCH_TYPE Search;
    std::vector<EFI_HANDLE> Expected;
  };
  // AllHandles ignores the GUID that the loop passes. ByProtocol keeps the same order but skips B,
  // which never got the protocol.
  const Case Cases[] = {{__LINE__, AllHandles, {C, B, A}}, {__LINE__, ByProtocol, {C, A}}};
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    UINTN Count = 0;
    EFI_HANDLE *Buffer = nullptr;
    ASSERT_EQ(gBootServices->LocateHandleBuffer(Test.Search, GuidArgument(TestProtocolGuid), nullptr, &Count,
                                                &Buffer),
              EFI_SUCCESS);
    EXPECT_EQ(std::vector<EFI_HANDLE>(Buffer, Buffer + Count), Test.Expected);
    // One live block means the result itself is the pool allocation; the count stays 1 in the
    // second round only because the first buffer was freed.
    EXPECT_EQ(Sim.Pool().LiveCount(EfiBootServicesData), 1u);
    // The buffer belongs to the caller. Without this the next round would count two blocks and
    // TearDown would report a leak.
    gBootServices->FreePool(Buffer);
  }
  UINTN Count = 0;
  EFI_HANDLE *Buffer = nullptr;
  EXPECT_EQ(gBootServices->LocateHandleBuffer(ByProtocol, GuidArgument(EfiPciIoProtocolGuid), nullptr, &Count,
                                              &Buffer),
            EFI_NOT_FOUND);
  Sim.Handles().LocateHandleBufferFaults().Arm(1, EFI_DEVICE_ERROR);
  EXPECT_EQ(gBootServices->LocateHandleBuffer(AllHandles, nullptr, nullptr, &Count, &Buffer), EFI_DEVICE_ERROR);
  // The fault armed above is already spent, so this call gets as far as its pool allocation, and
  // the failure there comes back as EFI_OUT_OF_RESOURCES.
  Sim.Pool().FailAllocation(1);
  EXPECT_EQ(gBootServices->LocateHandleBuffer(AllHandles, nullptr, nullptr, &Count, &Buffer), EFI_OUT_OF_RESOURCES);
}

TEST_F(HandleDatabaseTest, LocateDevicePathTakesTheLongestNodePrefixAndAdvancesTheCursor) {
  std::vector<UINT8> Root = DevicePath({PciRoot});
  std::vector<UINT8> Slot = DevicePath({PciRoot, PciSlot});
  std::vector<UINT8> Disk = DevicePath({PciRoot, PciSlot, Sata});  // longest, but without the protocol
  EFI_HANDLE RootHandle = AddPathHandle(Root, true);
  EFI_HANDLE SlotHandle = AddPathHandle(Slot, true);
  AddPathHandle(Disk, false);

  struct Case {
    int Line;
    std::vector<UINT8> Path;
    EFI_STATUS Status;
    EFI_HANDLE Handle;
    UINTN Consumed;  // bytes the cursor moves
  };
  // The end node is not counted: after a full match the cursor rests on it. With the four-byte
  // node header of UEFI, the root is 4 + 8 = 12 bytes and the slot 4 + 2 = 6, giving 12 and 18.
  const UINTN RootLength = PciRoot.size(), SlotLength = PciRoot.size() + PciSlot.size();
  // The first case skips the Disk handle, a full match without the protocol, and settles for Slot.
  // The third shares only the root node, so it falls back to RootHandle. A lone PciSlot and an
  // empty path match no registered path from its first node.
  const Case Cases[] = {
      {__LINE__, DevicePath({PciRoot, PciSlot, Sata}), EFI_SUCCESS, SlotHandle, SlotLength},
      {__LINE__, DevicePath({PciRoot, PciSlot}), EFI_SUCCESS, SlotHandle, SlotLength},
      {__LINE__, DevicePath({PciRoot, PciOtherSlot}), EFI_SUCCESS, RootHandle, RootLength},
      {__LINE__, DevicePath({PciRoot}), EFI_SUCCESS, RootHandle, RootLength},
      {__LINE__, DevicePath({PciSlot}), EFI_NOT_FOUND, nullptr, 0},
      {__LINE__, DevicePath({}), EFI_NOT_FOUND, nullptr, 0},
  };
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    // The cursor type is not const, so each case works on its own copy of the path; the call moves
    // the pointer along these bytes.
    std::vector<UINT8> Path = Test.Path;
    auto *Cursor = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(Path.data());
    EFI_HANDLE Handle = nullptr;
    EXPECT_EQ(gBootServices->LocateDevicePath(GuidArgument(TestProtocolGuid), &Cursor, &Handle), Test.Status);
    EXPECT_EQ(Handle, Test.Handle);
    // On EFI_NOT_FOUND the expected distance is 0, so a failed lookup must leave the cursor where
    // it was.
    EXPECT_EQ(reinterpret_cast<UINT8 *>(Cursor) - Path.data(), static_cast<INTN>(Test.Consumed));
  }
}

TEST_F(HandleDatabaseTest, LocateProtocolIsRecorded) {
  int Interface = 0;
  EFI_HANDLE Handle = Sim.Handles().NewHandle();
  Sim.Handles().AddProtocol(Handle, TestProtocolGuid, &Interface);
  VOID *Found = nullptr;
  EXPECT_EQ(gBootServices->LocateProtocol(GuidArgument(TestProtocolGuid), nullptr, &Found), EFI_SUCCESS);
  EXPECT_EQ(Found, &Interface);
  EXPECT_EQ(gBootServices->LocateProtocol(GuidArgument(EfiPciIoProtocolGuid), nullptr, &Found), EFI_NOT_FOUND);
  // Failed lookups are recorded as well, with the GUID asked for and the status returned.
  std::vector<ServiceCall> Calls = Sim.Calls().Of(Service::LocateProtocol);
  ASSERT_EQ(Calls.size(), 2u);
  EXPECT_TRUE(SameGuid(Calls[0].Protocol, TestProtocolGuid));
  EXPECT_EQ(Calls[1].Result, EFI_NOT_FOUND);
}

}  // namespace
