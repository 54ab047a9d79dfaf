// SPDX-License-Identifier: BSD-2-Clause
// Driver start-up, the service instance and the runtime transition, run
// against the firmware simulator.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/firmware_tables.h"
#include "service/build_settings.h"
#include "service/capsule_file_store.h"
#include "service/service_operations.h"
#include "simulator/device_path_bytes.h"
#include "simulator/firmware_simulator.h"
#include "support/debug_message.h"
#include "tests/support/recording_console.h"

namespace {

// Puts every pointer out of the host's address space, so that a call through
// a converted reference crashes instead of passing unnoticed.
constexpr UINTN VirtualOffset = 0x8000000000000000ULL;

int ImageStandIn;
int StatusCodeStandIn;
int EnablerStandIn;

// The simulator points the driver's table references at itself; start-up
// must find them in the system table alone.
EFI_STATUS Start(FirmwareSimulator &Sim) {
  Sim.ClearDriverTables();
  return CapsuleFileStoreEntry(&ImageStandIn, Sim.SystemTable());
}

std::vector<EFI_HANDLE> ServiceHandles(FirmwareSimulator &Sim) {
  return Sim.Handles().HandlesWith(CapsuleFileStoreProtocolGuid);
}

void AddProtocolHandle(FirmwareSimulator &Sim, const EFI_GUID &Protocol, VOID *Interface) {
  Sim.Handles().AddProtocol(Sim.Handles().NewHandle(), Protocol, Interface);
}

UINTN LocateCalls(FirmwareSimulator &Sim, const EFI_GUID &Protocol) {
  UINTN Count = 0;
  for (const auto &Call : Sim.Calls().Of(Service::LocateProtocol)) Count += SameGuid(Call.Protocol, Protocol);
  return Count;
}

// After a failed start nothing may be left: no protocol, no pool block, no
// open event, no bad free or close.
void ExpectNothingLeft(FirmwareSimulator &Sim) {
  EXPECT_TRUE(ServiceHandles(Sim).empty());
  EXPECT_TRUE(Sim.Pool().LiveBlocks().empty()) << "leaked pool blocks";
  EXPECT_EQ(Sim.Events().OpenCount(), 0u);
  EXPECT_TRUE(Sim.Faults().empty());
  EXPECT_EQ(gCapsuleFileStore, nullptr);
}

class StartupTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_TRUE(Sim.Faults().empty()); }

  CapsuleFileStoreProtocol *StartService() {
    EXPECT_EQ(Start(Sim), EFI_SUCCESS);
    return gCapsuleFileStore == nullptr ? nullptr : &gCapsuleFileStore->Interface;
  }

  FirmwareSimulator Sim;
};

TEST_F(StartupTest, EntryInstallsTheProtocolOnANewHandle) {
  ASSERT_TRUE(Sim.Handles().Handles().empty());
  CapsuleFileStoreProtocol *Interface = StartService();
  ASSERT_NE(Interface, nullptr);

  std::vector<EFI_HANDLE> Handles = ServiceHandles(Sim);
  ASSERT_EQ(Handles.size(), 1u);
  EXPECT_EQ(Sim.Handles().Handles().size(), 1u) << "a handle of its own";
  EXPECT_EQ(Sim.Handles().Find(Handles[0], CapsuleFileStoreProtocolGuid), Interface);

  // A consumer reads the revision as a 64-bit field at the interface's start.
  UINT64 Revision = 0;
  memcpy(&Revision, Interface, sizeof(Revision));
  EXPECT_EQ(Revision, 0x1004u);

  EXPECT_EQ(gSystemTable, Sim.SystemTable());
  EXPECT_EQ(gBootServices, Sim.BootServices());
  EXPECT_EQ(gRuntimeServices, Sim.RuntimeServices());

  CapsuleFileStoreInstance *Instance = gCapsuleFileStore;
  EXPECT_EQ(memcmp(&Instance->Signature, "CPSR", 4), 0);
  EXPECT_EQ(Instance->AtRuntime, FALSE);
  EXPECT_EQ(Instance->Enabled, FALSE);
  EXPECT_EQ(Instance->Connected, FALSE);
  EXPECT_EQ(Instance->VolumeFilter, VolumeFilterPath);
  EXPECT_EQ(Instance->Volume, nullptr);
  EXPECT_EQ(Instance->CapsuleFile, nullptr);
  EXPECT_EQ(Instance->Image, nullptr);
  EXPECT_EQ(Instance->ImageSize, 0u);
  EXPECT_EQ(Interface->Request, &Request);
  EXPECT_EQ(Interface->IsUsable, &IsUsable);
  EXPECT_EQ(Interface->GetFreeSpace, &GetFreeSpace);
  EXPECT_EQ(Interface->LoadCapsules, &LoadCapsules);
  EXPECT_EQ(Interface->SaveCapsules, &SaveCapsules);
  EXPECT_EQ(Interface->DeleteCapsuleFile, &DeleteCapsuleFile);

  // The instance in runtime-services data; the name buffer zeroed pool memory.
  const auto &Blocks = Sim.Pool().LiveBlocks();
  ASSERT_EQ(Blocks.size(), 2u);
  ASSERT_EQ(Blocks.count(Instance), 1u);
  EXPECT_EQ(Blocks.at(Instance).Type, EfiRuntimeServicesData);
  EXPECT_EQ(Blocks.at(Instance).Size, sizeof(CapsuleFileStoreInstance));
  ASSERT_EQ(Blocks.count(Instance->FileName), 1u);
  EXPECT_EQ(Blocks.at(Instance->FileName).Type, EfiBootServicesData);
  EXPECT_EQ(Blocks.at(Instance->FileName).Size, FileNameBufferSize);
  const UINT8 Zeros[FileNameBufferSize] = {};
  EXPECT_EQ(memcmp(Instance->FileName, Zeros, FileNameBufferSize), 0);
}

TEST_F(StartupTest, EntryCreatesTheHousekeepingEventsAndTheServiceEvent) {
  ASSERT_NE(StartService(), nullptr);
  struct Expected {
    int Line;
    UINT32 Type;
    const EFI_GUID *Group;  // null: CreateEvent without a group
  };
  const Expected Events[] = {
      {__LINE__, EVT_SIGNAL_VIRTUAL_ADDRESS_CHANGE, nullptr},                 // runtime-services address
      {__LINE__, EVT_SIGNAL_EXIT_BOOT_SERVICES, nullptr},                     // exit boot services
      {__LINE__, EVT_NOTIFY_SIGNAL, &EfiEventGroupVirtualAddressChangeGuid},  // status-code address
      {__LINE__, EVT_NOTIFY_SIGNAL, &EfiEventGroupExitBootServicesGuid},      // exit-boot-services group
      {__LINE__, EVT_NOTIFY_SIGNAL, &EfiEventGroupVirtualAddressChangeGuid},  // the service's
  };
  std::vector<EFI_EVENT> Created = Sim.Events().Created();
  ASSERT_EQ(Created.size(), std::size(Events));
  for (UINTN Index = 0; Index < Created.size(); ++Index) {
    SCOPED_TRACE(Events[Index].Line);
    const SimulatedEvents::EventRecord &Record = Sim.Events().Record(Created[Index]);
    EXPECT_EQ(Record.Type, Events[Index].Type);
    EXPECT_EQ(Record.NotifyTpl, TPL_NOTIFY);
    EXPECT_NE(Record.Notify, nullptr);
    EXPECT_EQ(Record.Context, nullptr);
    EXPECT_EQ(Record.HasGroup, Events[Index].Group != nullptr);
    if (Events[Index].Group != nullptr) EXPECT_TRUE(SameGuid(Record.Group, *Events[Index].Group));
    EXPECT_FALSE(Record.Closed);
  }
  EXPECT_EQ(Sim.Events().Record(Created[4]).Notify, &OnVirtualAddressChange);
}

// The exit-boot-services group event marks the end of boot services and the
// service's own event its switch to runtime: a start without either fails and
// leaves nothing. The other three may fail unreported; the service then still
// refuses once boot services have ended.
TEST(StartupFailureTest, EventCreationFailsTheStartOnlyForTheEventsTheServiceNeeds) {
  enum class Creation { CreateEvent, CreateEventEx };
  struct Case {
    int Line;
    Creation Failing;
    UINTN Call;  // of that service, in creation order
    EFI_STATUS Expected;
    std::vector<UINTN> Closed;  // positions among the events created, in closing order
  };
  const Case Cases[] = {
      {__LINE__, Creation::CreateEvent, 1, EFI_SUCCESS, {}},                  // runtime-services address
      {__LINE__, Creation::CreateEvent, 2, EFI_SUCCESS, {}},                  // exit boot services
      {__LINE__, Creation::CreateEventEx, 1, EFI_SUCCESS, {}},                // status-code address
      {__LINE__, Creation::CreateEventEx, 2, EFI_NO_RESPONSE, {2, 0, 1}},     // exit-boot-services group
      {__LINE__, Creation::CreateEventEx, 3, EFI_NO_RESPONSE, {2, 3, 0, 1}},  // the service's
  };
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    FirmwareSimulator Sim;
    FaultPlan &Plan = Test.Failing == Creation::CreateEvent ? Sim.Events().CreateEventFaults()
                                                            : Sim.Events().CreateEventExFaults();
    Plan.Arm(Test.Call, EFI_NO_RESPONSE);
    EXPECT_EQ(Start(Sim), Test.Expected);
    std::vector<EFI_EVENT> Created = Sim.Events().Created();
    ASSERT_EQ(Created.size(), Test.Expected == EFI_SUCCESS ? 4u : Test.Call + 1);
    std::vector<EFI_EVENT> Closed;
    for (UINTN Position : Test.Closed) Closed.push_back(Created[Position]);
    EXPECT_EQ(Sim.Events().ClosedInOrder(), Closed);
    if (Test.Expected != EFI_SUCCESS) {
      ExpectNothingLeft(Sim);
      continue;
    }
    ASSERT_EQ(ServiceHandles(Sim).size(), 1u);
    CapsuleFileStoreProtocol *Interface = &gCapsuleFileStore->Interface;
    EXPECT_EQ(Interface->IsUsable(Interface), EFI_SUCCESS);
    Sim.SignalExitBootServices();
    EXPECT_EQ(Interface->IsUsable(Interface), EFI_UNSUPPORTED);
    EXPECT_TRUE(Sim.Faults().empty());
  }
}

TEST_F(StartupTest, DxeServicesTableIsFoundInTheConfigurationTableOrLeftNull) {
  struct Case {
    int Line;
    UINTN Entries;  // of the simulator's table: an unrelated one, then the DXE services
    bool Found;
  };
  const Case Cases[] = {{__LINE__, 2, true}, {__LINE__, 1, false}, {__LINE__, 0, false}};
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    Sim.Reset();
    Sim.SystemTable()->NumberOfTableEntries = Test.Entries;
    EXPECT_EQ(Start(Sim), EFI_SUCCESS);
    EXPECT_EQ(gDxeServices, Test.Found ? Sim.DxeServices() : nullptr);
    EXPECT_EQ(ServiceHandles(Sim).size(), 1u);
  }
}

TEST(StartupFailureTest, EachFailedAllocationLeavesNothingBehind) {
  UINTN Attempts = 0;
  {
    FirmwareSimulator Sim;
    ASSERT_EQ(Start(Sim), EFI_SUCCESS);
    Attempts = Sim.Pool().AllocationAttempts();
  }
  ASSERT_EQ(Attempts, 2u) << "the instance and the name buffer";
  for (UINTN Failing = 1; Failing <= Attempts; ++Failing) {
    SCOPED_TRACE(Failing);
    FirmwareSimulator Sim;
    Sim.Pool().FailAllocation(Failing);
    EXPECT_EQ(Start(Sim), EFI_OUT_OF_RESOURCES);
    ExpectNothingLeft(Sim);
    // Neither allocation is made after the service's event: only the four
    // housekeeping events exist, closed group events first (status-code
    // address, exit-boot-services group), then runtime-services address and
    // exit boot services.
    std::vector<EFI_EVENT> Created = Sim.Events().Created();
    ASSERT_EQ(Created.size(), 4u);
    EXPECT_EQ(Sim.Events().ClosedInOrder(), (std::vector<EFI_EVENT>{Created[2], Created[3], Created[0], Created[1]}));
  }
}

TEST(StartupFailureTest, FailedInstallLeavesNothingBehind) {
  FirmwareSimulator Sim;
  Sim.Handles().InstallFaults().Arm(1, EFI_DEVICE_ERROR);
  EXPECT_EQ(Start(Sim), EFI_DEVICE_ERROR);
  ExpectNothingLeft(Sim);
  std::vector<EFI_EVENT> Created = Sim.Events().Created();
  ASSERT_EQ(Created.size(), 5u);
  EXPECT_EQ(Sim.Events().ClosedInOrder(),
            (std::vector<EFI_EVENT>{Created[4], Created[2], Created[3], Created[0], Created[1]}));
  // Nothing of the unloaded driver runs at the switch.
  Sim.SignalVirtualAddressChange(VirtualOffset);
  EXPECT_TRUE(Sim.AddressMap().Conversions().empty());
}

// The volatile variable that tells an OS the driver ran in this boot: set
// only once the protocol is installed, and a start whose SetVariable fails is
// otherwise the same start.
TEST(StartupVariableTest, RevisionVariableFollowsTheInstalledProtocol) {
  const EFI_GUID CapsuleVariableGuid = {0x711C703F, 0xC285, 0x4B10, {0xA3, 0xB0, 0x36, 0xEC, 0xBD, 0x3C, 0x8B, 0xE2}};
  struct Case {
    int Line;
    EFI_STATUS InstallFault;  // EFI_SUCCESS: none
    EFI_STATUS SetFault;
    EFI_STATUS Expected;
    UINTN SetCalls;
    bool Stored;
  };
  const Case Cases[] = {
      {__LINE__, EFI_SUCCESS, EFI_SUCCESS, EFI_SUCCESS, 1, true},
      {__LINE__, EFI_SUCCESS, EFI_WRITE_PROTECTED, EFI_SUCCESS, 1, false},
      {__LINE__, EFI_SUCCESS, EFI_OUT_OF_RESOURCES, EFI_SUCCESS, 1, false},
      {__LINE__, EFI_DEVICE_ERROR, EFI_SUCCESS, EFI_DEVICE_ERROR, 0, false},
  };
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    FirmwareSimulator Sim;
    if (Test.InstallFault != EFI_SUCCESS) Sim.Handles().InstallFaults().Arm(1, Test.InstallFault);
    if (Test.SetFault != EFI_SUCCESS) Sim.Variables().SetFaults().Arm(1, Test.SetFault);
    EXPECT_EQ(Start(Sim), Test.Expected);
    EXPECT_EQ(Sim.Variables().SetFaults().CallCount(), Test.SetCalls);
    const SimulatedVariables::Variable *Found = Sim.Variables().Find(u"CapsuleFileStoreRevision", CapsuleVariableGuid);
    ASSERT_EQ(Found != nullptr, Test.Stored);
    EXPECT_EQ(Sim.Variables().Count(), Test.Stored ? 1u : 0u);
    if (Test.Stored) {
      EXPECT_EQ(Found->Attributes, EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS);
      EXPECT_EQ(Found->Data, (std::vector<UINT8>{0x04, 0x10, 0x00, 0x00}));
    }
    if (Test.Expected != EFI_SUCCESS) {
      ExpectNothingLeft(Sim);
      continue;
    }
    EXPECT_EQ(ServiceHandles(Sim).size(), 1u);
    EXPECT_EQ(Sim.Pool().LiveBlocks().size(), 2u) << "the instance and the name buffer";
    EXPECT_EQ(Sim.Events().OpenCount(), 5u);
    CapsuleFileStoreProtocol *Interface = &gCapsuleFileStore->Interface;
    EXPECT_EQ(Interface->IsUsable(Interface), EFI_SUCCESS);
    EXPECT_TRUE(Sim.Faults().empty());
  }
}

TEST_F(StartupTest, IsUsableUntilTheSwitchWhateverEnabledSays) {
  struct Case {
    int Line;
    bool ExitBootServices;
    bool AddressChange;
    BOOLEAN Enabled;
    EFI_STATUS Status;
  };
  const Case Cases[] = {
      {__LINE__, false, false, FALSE, EFI_SUCCESS},
      {__LINE__, false, false, TRUE, EFI_SUCCESS},
      {__LINE__, true, false, FALSE, EFI_UNSUPPORTED},
      {__LINE__, false, true, FALSE, EFI_UNSUPPORTED},
      {__LINE__, false, true, TRUE, EFI_UNSUPPORTED},
      {__LINE__, true, true, TRUE, EFI_UNSUPPORTED},
  };
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    Sim.Reset();
    CapsuleFileStoreProtocol *Interface = StartService();
    ASSERT_NE(Interface, nullptr);
    gCapsuleFileStore->Enabled = Test.Enabled;
    if (Test.ExitBootServices) Sim.SignalExitBootServices();
    if (Test.AddressChange) Sim.SignalVirtualAddressChange(0);  // offset 0 keeps the pointers callable
    EXPECT_EQ(Interface->IsUsable(Interface), Test.Status);
  }
}

// After either switch every operation refuses before it does anything: the
// instance is primed so that each would otherwise have work to do.
TEST(RuntimeRefusalTest, EveryOperationRefusesAfterEitherSwitch) {
  for (bool AddressChange : {false, true}) {
    SCOPED_TRACE(AddressChange ? "address change" : "exit of boot services");
    FirmwareSimulator Sim;
    AddProtocolHandle(Sim, EnablerProtocolGuid, &EnablerStandIn);
    SimulatedVolume &Volume = Sim.Volumes().Add(DevicePath({DevicePathNode(4, 1, {1, 0, 0, 0})}));
    Volume.PutFile(u"\\BIOS_120000.cap", {1, 2, 3, 4});
    const EFI_GUID CapsuleVariableGuid = {0x711C703F, 0xC285, 0x4B10,
                                          {0xA3, 0xB0, 0x36, 0xEC, 0xBD, 0x3C, 0x8B, 0xE2}};
    Sim.Variables().Put(u"CapsuleUpdateDataHDD", CapsuleVariableGuid, 7, std::vector<UINT8>(160));
    ASSERT_EQ(Start(Sim), EFI_SUCCESS);
    CapsuleFileStoreInstance *Instance = gCapsuleFileStore;
    CapsuleFileStoreProtocol *Interface = &Instance->Interface;
    EFI_FILE_PROTOCOL *Root = nullptr;
    ASSERT_EQ(Volume.Interface()->OpenVolume(Volume.Interface(), &Root), EFI_SUCCESS);
    EFI_FILE_PROTOCOL *File = nullptr;
    CHAR16 *Name = const_cast<CHAR16 *>(u"\\BIOS_120000.cap");
    ASSERT_EQ(Root->Open(Root, &File, Name, EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE, 0), EFI_SUCCESS);
    Instance->Volume = Volume.Interface();
    Instance->CapsuleFile = File;

    if (AddressChange) {
      Sim.SignalVirtualAddressChange(0);
    } else {
      Sim.SignalExitBootServices();
    }
    UINTN CallsBefore = Sim.Calls().All().size();
    UINTN AllocationsBefore = Sim.Pool().AllocationAttempts();
    UINTN OpensBefore = Volume.Calls(FileOperation::OpenVolume);

    const INT32 Codes[] = {static_cast<INT32>(RequestEnable), static_cast<INT32>(RequestLocateStored),
                           static_cast<INT32>(RequestQueryFile), static_cast<INT32>(RequestPrepareNew),
                           5, static_cast<INT32>(RequestQueryEnabled), static_cast<INT32>(RequestCommit), -1};
    for (INT32 Code : Codes) {
      SCOPED_TRACE(Code);
      EXPECT_EQ(Interface->Request(Interface, Code, 0, 0), EFI_UNSUPPORTED);
    }
    EXPECT_EQ(Interface->IsUsable(Interface), EFI_UNSUPPORTED);
    UINT64 FreeSpace = 0x5A5A;
    EXPECT_EQ(Interface->GetFreeSpace(Interface, 0, 0, &FreeSpace), EFI_UNSUPPORTED);
    EXPECT_EQ(FreeSpace, 0x5A5Au);
    EFI_CAPSULE_HEADER *List[2] = {};
    UINTN Count = 2;
    EXPECT_EQ(Interface->LoadCapsules(Interface, List, &Count), EFI_UNSUPPORTED);
    EXPECT_EQ(Count, 2u);
    EFI_CAPSULE_HEADER Capsule{{}, sizeof(EFI_CAPSULE_HEADER), 0, sizeof(EFI_CAPSULE_HEADER)};
    EFI_CAPSULE_HEADER *Save[1] = {&Capsule};
    EXPECT_EQ(Interface->SaveCapsules(Interface, Save, 1), EFI_UNSUPPORTED);
    EXPECT_EQ(Interface->DeleteCapsuleFile(Interface), EFI_UNSUPPORTED);

    EXPECT_EQ(Instance->Enabled, FALSE);
    EXPECT_EQ(Instance->Connected, FALSE);
    EXPECT_EQ(Instance->CapsuleFile, File);
    EXPECT_EQ(Instance->ImageSize, 0u);
    EXPECT_TRUE(Sim.Volumes().IsOpen(File));
    EXPECT_EQ(*Volume.File(u"BIOS_120000.cap"), (std::vector<UINT8>{1, 2, 3, 4}));
    EXPECT_NE(Sim.Variables().Find(u"CapsuleUpdateDataHDD", CapsuleVariableGuid), nullptr);
    EXPECT_EQ(Sim.Calls().All().size(), CallsBefore) << "no look-up, connection or stall";
    EXPECT_EQ(Sim.Pool().AllocationAttempts(), AllocationsBefore);
    EXPECT_EQ(Volume.Calls(FileOperation::OpenVolume), OpensBefore);
    EXPECT_TRUE(Sim.Faults().empty());
    File->Close(File);
    Root->Close(Root);
  }
}

// As shipped (DEBUG_TO_CONSOLE off) the driver prints no debug message; one
// built to print them stops when boot services end, as the console goes.
TEST(DebugConsoleTest, ShippedDriverPrintsNothingAndNoneIsPrintedAfterBootServices) {
  FirmwareSimulator Sim;
  RecordingConsole Console;
  SetDebugConsole(&Console.Protocol);
  ASSERT_EQ(Start(Sim), EFI_SUCCESS);
  ASSERT_FALSE(DebugMessagesToConsole);
  EmitDebugMessage(DebugLevelError, DumpMessageFormat, 1, 2);
  EXPECT_EQ(Console.Written, u"");

  SetDebugConsole(&Console.Protocol);  // where a driver built with the setting starts
  EmitDebugMessage(DebugLevelError, DumpMessageFormat, 1, 2);
  EXPECT_EQ(Console.Written, u"Dump Address = 0x1  Size = 0x2\r\n");
  Sim.SignalExitBootServices();
  EmitDebugMessage(DebugLevelError, DumpMessageFormat, 3, 4);
  EXPECT_EQ(Console.Written, u"Dump Address = 0x1  Size = 0x2\r\n");
  SetDebugConsole(nullptr);
}

// The status-code protocol can be there at start-up, come before the exit of
// boot services (then the exit notification finds it), or come too late.
enum class StatusCode { Absent, AtStartup, BeforeExit, AfterExit };

TEST(RuntimeTransitionTest, ConvertPointerSeesExactlyTheDriversReferencesInOrder) {
  struct Case {
    int Line;
    StatusCode Arrival;
    bool Converted;     // the status-code reference is among the conversions
    UINTN LocateCalls;  // of the status-code protocol
  };
  const Case Cases[] = {
      {__LINE__, StatusCode::Absent, false, 2},
      {__LINE__, StatusCode::AtStartup, true, 1},
      {__LINE__, StatusCode::BeforeExit, true, 2},
      {__LINE__, StatusCode::AfterExit, false, 2},
  };
  for (const Case &Test : Cases) {
    SCOPED_TRACE(Test.Line);
    FirmwareSimulator Sim;
    if (Test.Arrival == StatusCode::AtStartup) {
      AddProtocolHandle(Sim, EfiStatusCodeRuntimeProtocolGuid, &StatusCodeStandIn);
    }
    ASSERT_EQ(Start(Sim), EFI_SUCCESS);
    CapsuleFileStoreInstance *Instance = gCapsuleFileStore;
    CapsuleFileStoreProtocol &Interface = Instance->Interface;
    if (Test.Arrival == StatusCode::BeforeExit) {
      AddProtocolHandle(Sim, EfiStatusCodeRuntimeProtocolGuid, &StatusCodeStandIn);
    }
    Sim.SignalExitBootServices();
    if (Test.Arrival == StatusCode::AfterExit) {
      AddProtocolHandle(Sim, EfiStatusCodeRuntimeProtocolGuid, &StatusCodeStandIn);
    }
    EXPECT_EQ(LocateCalls(Sim, EfiStatusCodeRuntimeProtocolGuid), Test.LocateCalls);

    // The instance must be marked at runtime before any of its pointers moves.
    std::vector<BOOLEAN> AtRuntimeSeen;
    Sim.AddressMap().Watch([&](VOID **) { AtRuntimeSeen.push_back(Instance->AtRuntime); });
    Sim.SignalVirtualAddressChange(VirtualOffset);

    std::vector<SimulatedAddressMap::Conversion> Expected = {
        {reinterpret_cast<VOID **>(&gRuntimeServices), Sim.RuntimeServices()}};
    if (Test.Converted) Expected.push_back({nullptr, &StatusCodeStandIn});  // the slot is the driver's own
    const std::pair<VOID **, VOID *> Operations[] = {
        {reinterpret_cast<VOID **>(&Interface.Request), reinterpret_cast<VOID *>(&Request)},
        {reinterpret_cast<VOID **>(&Interface.IsUsable), reinterpret_cast<VOID *>(&IsUsable)},
        {reinterpret_cast<VOID **>(&Interface.GetFreeSpace), reinterpret_cast<VOID *>(&GetFreeSpace)},
        {reinterpret_cast<VOID **>(&Interface.LoadCapsules), reinterpret_cast<VOID *>(&LoadCapsules)},
        {reinterpret_cast<VOID **>(&Interface.SaveCapsules), reinterpret_cast<VOID *>(&SaveCapsules)},
        {reinterpret_cast<VOID **>(&Interface.DeleteCapsuleFile), reinterpret_cast<VOID *>(&DeleteCapsuleFile)},
    };
    for (const auto &Operation : Operations) Expected.push_back({Operation.first, Operation.second});
    Expected.push_back({reinterpret_cast<VOID **>(&gCapsuleFileStore), Instance});

    const auto &Seen = Sim.AddressMap().Conversions();
    ASSERT_EQ(Seen.size(), Expected.size());
    for (UINTN Index = 0; Index < Seen.size(); ++Index) {
      SCOPED_TRACE(Index);
      if (Expected[Index].Slot != nullptr) EXPECT_EQ(Seen[Index].Slot, Expected[Index].Slot);
      EXPECT_EQ(Seen[Index].Before, Expected[Index].Before);
    }
    UINTN ServiceFirst = Seen.size() - 7;
    for (UINTN Index = ServiceFirst; Index < Seen.size(); ++Index) EXPECT_EQ(AtRuntimeSeen[Index], TRUE) << Index;

    // Each converted slot moved by the offset; the rest of the instance did not.
    EXPECT_EQ(reinterpret_cast<UINTN>(gRuntimeServices),
              reinterpret_cast<UINTN>(Sim.RuntimeServices()) + VirtualOffset);
    EXPECT_EQ(reinterpret_cast<UINTN>(Interface.Request), reinterpret_cast<UINTN>(&Request) + VirtualOffset);
    EXPECT_EQ(reinterpret_cast<UINTN>(gCapsuleFileStore), reinterpret_cast<UINTN>(Instance) + VirtualOffset);
    EXPECT_EQ(Interface.Revision, CapsuleFileStoreRevision);
    EXPECT_EQ(Instance->AtRuntime, TRUE);
    EXPECT_TRUE(Sim.Faults().empty());
    gCapsuleFileStore = nullptr;  // no later test may follow the converted reference
  }
}

}  // namespace
