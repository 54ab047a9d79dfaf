// SPDX-License-Identifier: BSD-2-Clause
#include <gtest/gtest.h>

#include "platform/firmware_tables.h"
#include "simulator/device_path_bytes.h"
#include "simulator/firmware_simulator.h"

namespace {

constexpr EFI_GUID VendorGuid = {0x711C703F, 0xC285, 0x4B10, {0xA3, 0xB0, 0x36, 0xEC, 0xBD, 0x3C, 0x8B, 0xE2}};

// Gives the event a notify function; the test never signals it.
VOID EFIAPI Ignore(EFI_EVENT, VOID *) {}

TEST(ResetTest, KeepsNonVolatileVariablesAndVolumeFilesOnly) {
  FirmwareSimulator Sim;
  SimulatedVolume &Volume = Sim.Volumes().Add(DevicePath({DevicePathNode(4, 1, {1, 0, 0, 0})}));
  Volume.SetReadOnly(true);
  // Works although the volume is already read-only. The leading backslash is optional in lookups:
  // the file is found below without it.
  Volume.PutFile(u"\\BIOS_000000.cap", {1, 2, 3});
  Sim.Variables().Put(u"Kept", VendorGuid, EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS, {1});
  Sim.Variables().Put(u"Lost", VendorGuid, EFI_VARIABLE_BOOTSERVICE_ACCESS, {2});
  Sim.Pci().AddRootBridge(DevicePath({}));
  EFI_EVENT Event = nullptr;
  gBootServices->CreateEvent(EVT_SIGNAL_EXIT_BOOT_SERVICES, TPL_NOTIFY, Ignore, nullptr, &Event);
  // This block and the Root opened below are deliberately never released, so that Reset has
  // something to discard.
  VOID *Leaked = nullptr;
  gBootServices->AllocatePool(EfiBootServicesData, 8, &Leaked);
  EFI_FILE_PROTOCOL *Root = nullptr;
  Volume.Interface()->OpenVolume(Volume.Interface(), &Root);
  gBootServices->Stall(1);
  Sim.Clock().SetTimeOfDay(23, 5, 7);
  // Armed after the OpenVolume above, which would otherwise have used it up. The final OpenVolume
  // would hit it if Reset left it in place.
  Volume.Fail(FileOperation::OpenVolume, 1, EFI_NO_MEDIA);
  gRuntimeServices = nullptr;  // as a converted reference would be

  Sim.Reset();

  EXPECT_NE(Sim.Variables().Find(u"Kept", VendorGuid), nullptr);
  EXPECT_EQ(Sim.Variables().Find(u"Lost", VendorGuid), nullptr);
  ASSERT_EQ(Sim.Volumes().Count(), 1u);
  EXPECT_EQ(*Volume.File(u"BIOS_000000.cap"), (std::vector<UINT8>{1, 2, 3}));
  EXPECT_TRUE(Volume.ReadOnly());
  // The root bridge's handle is gone. The volume's handle is asked for after the reset instead of
  // being compared with an earlier value.
  EXPECT_EQ(Sim.Handles().Handles(), std::vector<EFI_HANDLE>{Volume.Handle()}) << "only the volume's handle";
  EXPECT_EQ(Sim.Handles().Find(Volume.Handle(), EfiSimpleFileSystemProtocolGuid), Volume.Interface());
  EXPECT_NE(Volume.Handle(), nullptr);
  EXPECT_TRUE(Sim.Events().Created().empty());
  EXPECT_TRUE(Sim.Pool().LiveBlocks().empty());
  EXPECT_EQ(Sim.Pool().AllocationAttempts(), 0u);
  EXPECT_EQ(Sim.Volumes().OpenFileCount(), 0u);
  EXPECT_TRUE(Sim.Calls().All().empty());
  EXPECT_EQ(gRuntimeServices, Sim.RuntimeServices());
  EFI_TIME Time{};
  gRuntimeServices->GetTime(&Time, nullptr);
  EXPECT_EQ(Time.Hour, SimulatedClock::StartTime.Hour);
  // Overwrites the Root pointer from before the reset, which no longer stands for an open file.
  EXPECT_EQ(Volume.Interface()->OpenVolume(Volume.Interface(), &Root), EFI_SUCCESS) << "armed faults are gone";
  Root->Close(Root);
  EXPECT_TRUE(Sim.Faults().empty());
}

}  // namespace
