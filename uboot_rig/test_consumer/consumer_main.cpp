// SPDX-License-Identifier: BSD-2-Clause
// The test consumer: an EFI application booted as \EFI\BOOT\BOOTX64.EFI (on
// AArch64 BOOTAA64.EFI) that stands in for the platform. It starts the driver
// from its own volume, installs the platform's enabler protocol and runs one
// of two sequences, chosen by whether a hand-off record is waiting:
//   boot 1, staging: a capsule set is staged and committed, then the consumer
//   leaves boot services and sets a virtual address map as an OS loader would,
//   checks that every operation refuses, and resets through the runtime
//   ResetSystem (where the driver's volume filter lets no volume through,
//   nothing can be staged, and that boot is the only one);
//   boot 2, retrieval: the record is used up and the capsules come back as the
//   scenario expects (see scenarios.h).
// In the linux-* scenarios a boot goes on into Linux after the consumer's
// part instead (below, "Boots handed on to Linux").
// It prints one line per check, INFO lines for what it saw, and a closing
// count, then resets so that the emulator exits, or returns to U-Boot to
// hand the boot on.
#include "uboot_rig/test_consumer/capsule_results.h"
#include "uboot_rig/consumer_common/console.h"
#include "uboot_rig/consumer_common/driver_loader.h"
#include "uboot_rig/consumer_common/platform_enabler.h"
#include "uboot_rig/consumer_common/row_names.h"
#include "uboot_rig/test_consumer/runtime_transition.h"
#include "uboot_rig/test_consumer/scenarios.h"
#include "uboot_rig/consumer_common/serial_port.h"
#include "uboot_rig/consumer_common/status_names.h"
#include "uboot_rig/consumer_common/volume_files.h"
#include "service/capsule_file_store.h"
#include "service/hand_off_variables.h"

#pragma GCC poison std

namespace {

constexpr const CHAR16 *DriverFileName = u"\\CapsuleFileStore.efi";
constexpr const CHAR16 *ScenarioFileName = u"\\SCENARIO.TXT";

struct ConsumerState {
  EFI_HANDLE ImageHandle;
  EFI_SYSTEM_TABLE *SystemTable;
  CapsuleFileStoreProtocol *Store;  // null until located
  const Scenario *Chosen;           // null until the scenario file is read
  EFI_CAPSULE_HEADER *Staged[MaximumScenarioCapsules];
  EFI_CAPSULE_HEADER *Loaded[MaximumScenarioCapsules];
  UINTN LoadedCount;
  CHAR16 FileName[sizeof(DiskCapsuleRecord::FileName) / sizeof(CHAR16)];  // from the hand-off record
  MemoryMap Map;
  BOOLEAN BootServicesEnded;
};

// A check passes when Run returns Expected.
struct ConsumerCheck {
  const CHAR16 *Name;
  EFI_STATUS (*Run)(ConsumerState &State);
  EFI_STATUS Expected;
};

struct CheckList {
  const ConsumerCheck *Checks;
  UINTN Count;
};

template <UINTN N>
constexpr CheckList ListOf(const ConsumerCheck (&Checks)[N]) {
  return {Checks, N};
}

VOID PrintInfo(const CHAR16 *What, UINT64 Value, const CHAR16 *Unit) {
  PrintText(u"INFO ");
  PrintText(What);
  PrintText(u": ");
  PrintDecimal(Value);
  PrintText(Unit);
  EndLine();
}

bool SameBytes(const VOID *A, const VOID *B, UINTN Size) {
  const UINT8 *X = static_cast<const UINT8 *>(A);
  const UINT8 *Y = static_cast<const UINT8 *>(B);
  for (UINTN Index = 0; Index < Size; ++Index) {
    if (X[Index] != Y[Index]) return false;
  }
  return true;
}

EFI_BOOT_SERVICES *Boot(ConsumerState &State) { return State.SystemTable->BootServices; }
EFI_RUNTIME_SERVICES *Runtime(ConsumerState &State) { return State.SystemTable->RuntimeServices; }

// --- Start-up, both boots ----------------------------------------------------

EFI_STATUS StartDriver(ConsumerState &State) {
  return LoadDriverFromOwnVolume(State.ImageHandle, State.SystemTable, DriverFileName);
}

EFI_STATUS LocateStore(ConsumerState &State) {
  VOID *Interface = nullptr;
  EFI_STATUS Status = Boot(State)->LocateProtocol(GuidArgument(CapsuleFileStoreProtocolGuid), nullptr, &Interface);
  if (EFI_ERROR(Status)) return Status;
  State.Store = static_cast<CapsuleFileStoreProtocol *>(Interface);
  return EFI_SUCCESS;
}

EFI_STATUS CheckRevision(ConsumerState &State) {
  if (State.Store == nullptr) return EFI_NOT_READY;
  return State.Store->Revision == CapsuleFileStoreRevision ? EFI_SUCCESS : EFI_INCOMPATIBLE_VERSION;
}

// The variable by which an OS tells that the driver ran in this boot, read
// as the OS reads it: the revision, and attributes without the non-volatile bit.
EFI_STATUS CheckRevisionVariable(ConsumerState &State) {
  UINT32 Revision = 0;
  UINT32 Attributes = 0;
  UINTN Size = sizeof(Revision);
  EFI_STATUS Status = Runtime(State)->GetVariable(const_cast<CHAR16 *>(RevisionVariableName),
                                                  GuidArgument(CapsuleVariableGuid), &Attributes, &Size, &Revision);
  if (EFI_ERROR(Status)) return Status;
  if (Size != sizeof(Revision) || Revision != CapsuleFileStoreRevision) return EFI_INCOMPATIBLE_VERSION;
  return Attributes == RevisionVariableAttributes ? EFI_SUCCESS : EFI_COMPROMISED_DATA;
}

EFI_STATUS CallIsUsable(ConsumerState &State) {
  if (State.Store == nullptr) return EFI_NOT_READY;
  return State.Store->IsUsable(State.Store);
}

EFI_STATUS CallRequest(ConsumerState &State, INT64 Code) {
  if (State.Store == nullptr) return EFI_NOT_READY;
  return State.Store->Request(State.Store, static_cast<INT32>(Code), 0, 0);
}

EFI_STATUS RequestEnableCall(ConsumerState &State) { return CallRequest(State, RequestEnable); }
EFI_STATUS RequestQueryEnabledCall(ConsumerState &State) { return CallRequest(State, RequestQueryEnabled); }
EFI_STATUS RequestPrepareNewCall(ConsumerState &State) { return CallRequest(State, RequestPrepareNew); }
EFI_STATUS RequestQueryFileCall(ConsumerState &State) { return CallRequest(State, RequestQueryFile); }
EFI_STATUS RequestCommitCall(ConsumerState &State) { return CallRequest(State, RequestCommit); }
EFI_STATUS RequestLocateStoredCall(ConsumerState &State) { return CallRequest(State, RequestLocateStored); }

EFI_STATUS InstallEnabler(ConsumerState &State) { return InstallPlatformEnabler(Boot(State)); }

// The file holds a scenario's name; blanks around it are ignored.
EFI_STATUS ReadScenario(ConsumerState &State) {
  VOID *Buffer = nullptr;
  UINTN Size = 0;
  EFI_STATUS Status = ReadOwnVolumeFile(State.ImageHandle, Boot(State), ScenarioFileName, &Buffer, &Size);
  if (EFI_ERROR(Status)) return Status;
  const CHAR8 *Text = static_cast<const CHAR8 *>(Buffer);
  UINTN Start = 0;
  while (Start < Size && IsBlank(Text[Start])) ++Start;
  UINTN End = Size;
  while (End > Start && IsBlank(Text[End - 1])) --End;
  State.Chosen = FindScenario(Text + Start, End - Start);
  Boot(State)->FreePool(Buffer);
  if (State.Chosen == nullptr) return EFI_NOT_FOUND;
  PrintText(u"INFO scenario: ");
  PrintAscii(State.Chosen->Name);
  EndLine();
  return EFI_SUCCESS;
}

// Run in order; a check that needs something an earlier one failed to provide
// fails with EFI_NOT_READY.
constexpr ConsumerCheck StartUpChecks[] = {
    {u"driver starts from the boot volume", StartDriver, EFI_SUCCESS},
    {u"protocol located by its GUID", LocateStore, EFI_SUCCESS},
    {u"revision is 0x1004", CheckRevision, EFI_SUCCESS},
    {u"CapsuleFileStoreRevision: 0x1004, boot-service and runtime access", CheckRevisionVariable, EFI_SUCCESS},
    {u"IsUsable", CallIsUsable, EFI_SUCCESS},
    {u"RequestEnable refused without the platform's enabler", RequestEnableCall, EFI_UNSUPPORTED},
    {u"platform enabler protocol installed", InstallEnabler, EFI_SUCCESS},
    {u"scenario file names a known scenario", ReadScenario, EFI_SUCCESS},
};

// --- Boot 1: staging ---------------------------------------------------------

EFI_STATUS CheckFreeSpace(ConsumerState &State) {
  if (State.Store == nullptr || State.Chosen == nullptr) return EFI_NOT_READY;
  UINT64 Free = 0;
  EFI_STATUS Status = State.Store->GetFreeSpace(State.Store, 0, 0, &Free);
  if (EFI_ERROR(Status)) return Status;
  PrintInfo(u"free space on the selected volume", Free, u" bytes");
  return Free >= StoredImageSize(State.Chosen->Capsules) ? EFI_SUCCESS : EFI_VOLUME_FULL;
}

EFI_STATUS GenerateCapsules(ConsumerState &State) {
  if (State.Chosen == nullptr) return EFI_NOT_READY;
  const CapsuleSizeList &Capsules = State.Chosen->Capsules;
  for (UINTN Index = 0; Index < Capsules.Count; ++Index) {
    VOID *Buffer = nullptr;
    EFI_STATUS Status = Boot(State)->AllocatePool(EfiBootServicesData, Capsules.Sizes[Index], &Buffer);
    if (EFI_ERROR(Status)) return Status;
    FillCapsule(static_cast<UINT8 *>(Buffer), Capsules.Sizes[Index], State.Chosen->Seed, Index);
    State.Staged[Index] = static_cast<EFI_CAPSULE_HEADER *>(Buffer);
    PrintInfo(u"capsule to stage", Capsules.Sizes[Index], u" bytes");
  }
  PrintInfo(u"image to store", StoredImageSize(Capsules), u" bytes");
  return EFI_SUCCESS;
}

EFI_STATUS SaveCapsulesCall(ConsumerState &State) {
  if (State.Store == nullptr || State.Chosen == nullptr || State.Staged[0] == nullptr) return EFI_NOT_READY;
  return State.Store->SaveCapsules(State.Store, State.Staged, State.Chosen->Capsules.Count);
}

// "\BIOS_hhmmss.cap" with six digits, as the record's UTF-16 field holds it.
bool IsTimeName(const UINT16 *Name) {
  constexpr CHAR16 Pattern[] = u"\\BIOS_######.cap";
  for (UINTN Index = 0; Index < sizeof(Pattern) / sizeof(CHAR16); ++Index) {
    bool Digit = Name[Index] >= u'0' && Name[Index] <= u'9';
    if (Pattern[Index] == u'#' ? !Digit : Name[Index] != Pattern[Index]) return false;
  }
  return true;
}

// Reads "CapsuleUpdateDataHDD" and keeps the name it holds; the record's
// bytes are printed so they can be compared with what U-Boot stored.
EFI_STATUS ReadRecordVariable(ConsumerState &State, DiskCapsuleRecord &Record, UINTN &Size) {
  Size = sizeof(Record);
  EFI_STATUS Status = Runtime(State)->GetVariable(const_cast<CHAR16 *>(HandOffRecordName),
                                                  GuidArgument(CapsuleVariableGuid), nullptr, &Size, &Record);
  if (EFI_ERROR(Status)) return Status;
  PrintHexBytes(u"RECORD ", reinterpret_cast<const UINT8 *>(&Record), Size);
  for (UINTN Index = 0; Index < sizeof(State.FileName) / sizeof(CHAR16); ++Index) {
    State.FileName[Index] = Record.FileName[Index];
  }
  State.FileName[sizeof(State.FileName) / sizeof(CHAR16) - 1] = 0;
  PrintText(u"INFO capsule file: ");
  PrintText(State.FileName);
  EndLine();
  PrintInfo(u"image size in the record", Record.ImageSize, u" bytes");
  return EFI_SUCCESS;
}

EFI_STATUS CheckHandOffRecord(ConsumerState &State) {
  if (State.Chosen == nullptr) return EFI_NOT_READY;
  DiskCapsuleRecord Record;
  UINTN Size = 0;
  EFI_STATUS Status = ReadRecordVariable(State, Record, Size);
  if (EFI_ERROR(Status)) return Status;
  constexpr UINT8 Zero[sizeof(Record.Reserved3)] = {};
  bool ReservedZero = Record.Reserved1 == 0 && Record.Reserved2 == 0 && SameBytes(Record.Reserved3, Zero, sizeof(Zero));
  bool Sound = Size == sizeof(Record) && ReservedZero && Record.ImageSize == StoredImageSize(State.Chosen->Capsules) &&
               IsTimeName(Record.FileName);
  return Sound ? EFI_SUCCESS : EFI_COMPROMISED_DATA;
}

// Which of the two ways of asking for the address-change notification the
// firmware honours: the event type of UEFI 1.10, or the event group.
BOOLEAN TypedAddressChangeSeen;
BOOLEAN GroupAddressChangeSeen;

VOID EFIAPI NoteTypedAddressChange(EFI_EVENT, VOID *) { TypedAddressChangeSeen = TRUE; }
VOID EFIAPI NoteGroupAddressChange(EFI_EVENT, VOID *) { GroupAddressChangeSeen = TRUE; }

EFI_STATUS WatchAddressChange(ConsumerState &State) {
  EFI_EVENT Event = nullptr;
  EFI_STATUS Status = Boot(State)->CreateEvent(EVT_SIGNAL_VIRTUAL_ADDRESS_CHANGE, TPL_NOTIFY,
                                               NoteTypedAddressChange, nullptr, &Event);
  if (EFI_ERROR(Status)) return Status;
  return Boot(State)->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_NOTIFY, NoteGroupAddressChange, nullptr,
                                    &EfiEventGroupVirtualAddressChangeGuid, &Event);
}

EFI_STATUS TypedAddressChangeNotified(ConsumerState &State) {
  if (!State.BootServicesEnded) return EFI_NOT_READY;
  return TypedAddressChangeSeen ? EFI_SUCCESS : EFI_NOT_STARTED;
}

EFI_STATUS GroupAddressChangeNotified(ConsumerState &State) {
  if (!State.BootServicesEnded) return EFI_NOT_READY;
  return GroupAddressChangeSeen ? EFI_SUCCESS : EFI_NOT_STARTED;
}

EFI_STATUS ListVolumes(ConsumerState &State) {
  if (State.FileName[0] == 0) return EFI_NOT_READY;
  return PrintVolumes(Boot(State), State.FileName);
}

EFI_STATUS ExitBootServicesCall(ConsumerState &State) {
  EFI_STATUS Status = ExitBootServicesWithMap(State.ImageHandle, Boot(State), State.Map);
  if (EFI_ERROR(Status)) return Status;
  State.BootServicesEnded = TRUE;
  SwitchToSerialPort();
  PrintInfo(u"ExitBootServices calls", State.Map.ExitAttempts, u"");
  PrintInfo(u"memory map descriptors", State.Map.Size / State.Map.DescriptorSize, u"");
  return EFI_SUCCESS;
}

EFI_STATUS CheckRuntimeMemory(ConsumerState &State, UINT64 Address, EFI_MEMORY_TYPE Type) {
  if (!State.BootServicesEnded || State.Store == nullptr) return EFI_NOT_READY;
  const EFI_MEMORY_DESCRIPTOR *Descriptor = FindDescriptor(State.Map, Address);
  if (Descriptor == nullptr) return EFI_NOT_FOUND;
  return Descriptor->Type == Type && (Descriptor->Attribute & EFI_MEMORY_RUNTIME) != 0 ? EFI_SUCCESS
                                                                                         : EFI_LOAD_ERROR;
}

EFI_STATUS CheckDriverCodeMemory(ConsumerState &State) {
  if (State.Store == nullptr) return EFI_NOT_READY;
  return CheckRuntimeMemory(State, reinterpret_cast<UINT64>(State.Store->Request), EfiRuntimeServicesCode);
}

EFI_STATUS CheckInstanceMemory(ConsumerState &State) {
  return CheckRuntimeMemory(State, reinterpret_cast<UINT64>(State.Store), EfiRuntimeServicesData);
}

#if defined(__aarch64__)
// UEFI gives AArch64 runtime memory in 64 KiB units, so that an operating
// system with 64 KiB pages can map each region with its own attributes.
constexpr UINT64 RuntimeUnit = 64 * 1024;

// EFI_SUCCESS when the region that holds Address begins and ends on a 64 KiB
// boundary; EFI_BAD_BUFFER_SIZE when it only begins on one;
// EFI_INVALID_PARAMETER when it does not begin on one.
EFI_STATUS CheckRuntimeUnits(ConsumerState &State, UINT64 Address) {
  if (!State.BootServicesEnded || State.Store == nullptr) return EFI_NOT_READY;
  const EFI_MEMORY_DESCRIPTOR *Descriptor = FindDescriptor(State.Map, Address);
  if (Descriptor == nullptr) return EFI_NOT_FOUND;
  UINT64 Size = Descriptor->NumberOfPages * PageSize;
  PrintText(u"INFO region ");
  PrintHex(Descriptor->PhysicalStart);
  PrintText(u", ");
  PrintDecimal(Size / 1024);
  PrintText(u" KiB");
  EndLine();
  if (Descriptor->PhysicalStart % RuntimeUnit != 0) return EFI_INVALID_PARAMETER;
  return Size % RuntimeUnit == 0 ? EFI_SUCCESS : EFI_BAD_BUFFER_SIZE;
}

EFI_STATUS CheckDriverCodeUnits(ConsumerState &State) {
  if (State.Store == nullptr) return EFI_NOT_READY;
  return CheckRuntimeUnits(State, reinterpret_cast<UINT64>(State.Store->Request));
}

EFI_STATUS CheckInstanceUnits(ConsumerState &State) {
  return CheckRuntimeUnits(State, reinterpret_cast<UINT64>(State.Store));
}
#endif

EFI_STATUS IsUsableAfterExit(ConsumerState &State) {
  if (!State.BootServicesEnded || State.Store == nullptr) return EFI_NOT_READY;
  return CallIsUsable(State);
}

EFI_STATUS SetFullAddressMap(ConsumerState &State) {
  if (!State.BootServicesEnded) return EFI_NOT_READY;
  PrintInfo(u"runtime code regions", CountRuntimeCodeRegions(State.Map), u"");
  EFI_STATUS Status = SetIdentityAddressMap(Runtime(State), State.Map, 0);
  PrintInfo(u"runtime descriptors handed over", State.Map.VirtualSize / State.Map.DescriptorSize, u"");
  return Status;
}

EFI_STATUS SetAddressMapWithoutDriverCode(ConsumerState &State) {
  if (!State.BootServicesEnded || State.Store == nullptr) return EFI_NOT_READY;
  EFI_STATUS Status =
      SetIdentityAddressMap(Runtime(State), State.Map, reinterpret_cast<UINT64>(State.Store->Request));
  PrintInfo(u"runtime descriptors handed over", State.Map.VirtualSize / State.Map.DescriptorSize, u"");
  return Status;
}

// The instance is the driver's private record; a consumer looks at it only here,
// to see that the address change reached the driver.
EFI_STATUS CheckAtRuntime(ConsumerState &State) {
  if (!State.BootServicesEnded || State.Store == nullptr) return EFI_NOT_READY;
  return InstanceFromInterface(State.Store)->AtRuntime ? EFI_SUCCESS : EFI_NOT_STARTED;
}

EFI_STATUS RuntimeRequest(ConsumerState &State) {
  if (!State.BootServicesEnded) return EFI_NOT_READY;
  return CallRequest(State, RequestEnable);
}

EFI_STATUS RuntimeGetFreeSpace(ConsumerState &State) {
  if (!State.BootServicesEnded || State.Store == nullptr) return EFI_NOT_READY;
  UINT64 Free = 0;
  return State.Store->GetFreeSpace(State.Store, 0, 0, &Free);
}

EFI_STATUS RuntimeLoadCapsules(ConsumerState &State) {
  if (!State.BootServicesEnded || State.Store == nullptr) return EFI_NOT_READY;
  UINTN Count = MaximumScenarioCapsules;
  return State.Store->LoadCapsules(State.Store, State.Loaded, &Count);
}

EFI_STATUS RuntimeSaveCapsules(ConsumerState &State) {
  if (!State.BootServicesEnded || State.Store == nullptr || State.Chosen == nullptr) return EFI_NOT_READY;
  return State.Store->SaveCapsules(State.Store, State.Staged, State.Chosen->Capsules.Count);
}

EFI_STATUS RuntimeDeleteCapsuleFile(ConsumerState &State) {
  if (!State.BootServicesEnded || State.Store == nullptr) return EFI_NOT_READY;
  return State.Store->DeleteCapsuleFile(State.Store);
}

constexpr ConsumerCheck StagingChecks[] = {
    {u"RequestEnable", RequestEnableCall, EFI_SUCCESS},
    {u"RequestQueryEnabled", RequestQueryEnabledCall, EFI_SUCCESS},
    {u"RequestPrepareNew", RequestPrepareNewCall, EFI_SUCCESS},
    {u"GetFreeSpace has room for the capsule set", CheckFreeSpace, EFI_SUCCESS},
    {u"capsule set generated", GenerateCapsules, EFI_SUCCESS},
    {u"SaveCapsules", SaveCapsulesCall, EFI_SUCCESS},
    {u"RequestQueryFile finds the open file", RequestQueryFileCall, EFI_SUCCESS},
    {u"RequestCommit", RequestCommitCall, EFI_SUCCESS},
    {u"hand-off record: 160 bytes, image size, time-made name", CheckHandOffRecord, EFI_SUCCESS},
    {u"file-system volumes listed in handle order", ListVolumes, EFI_SUCCESS},
};

// After a staging the consumer leaves boot services as an OS loader would.
constexpr ConsumerCheck RuntimeChecks[] = {
    {u"address-change notifications registered", WatchAddressChange, EFI_SUCCESS},
    // From here on the console is gone and every line goes to the serial port.
    {u"ExitBootServices", ExitBootServicesCall, EFI_SUCCESS},
    {u"driver code lies in runtime services code", CheckDriverCodeMemory, EFI_SUCCESS},
    {u"service instance lies in runtime services data", CheckInstanceMemory, EFI_SUCCESS},
#if defined(__aarch64__)
    // U-Boot 2023.01 loads the driver at its 64 KiB section alignment but
    // sizes the image's region, and the pool's runtime data, in 4 KiB pages.
    {u"driver code region begins on 64 KiB, but U-Boot sizes it in 4 KiB pages", CheckDriverCodeUnits,
     EFI_BAD_BUFFER_SIZE},
    {u"service instance region not in 64 KiB units: U-Boot's pool gives 4 KiB pages", CheckInstanceUnits,
     EFI_INVALID_PARAMETER},
#endif
    {u"IsUsable after ExitBootServices", IsUsableAfterExit, EFI_UNSUPPORTED},
    // U-Boot 2023.01 relocates only its own runtime code: it refuses a map that
    // holds a second code region, the driver's, and of the two ways to be told
    // about the address change it honours only the event type.
    {u"SetVirtualAddressMap of every runtime region, refused by U-Boot", SetFullAddressMap, EFI_INVALID_PARAMETER},
    {u"SetVirtualAddressMap without the driver's code region", SetAddressMapWithoutDriverCode, EFI_SUCCESS},
    {u"address change notified the event type", TypedAddressChangeNotified, EFI_SUCCESS},
    {u"address change notified the event group, not done by U-Boot", GroupAddressChangeNotified, EFI_NOT_STARTED},
    {u"service instance not told of the address change: it listens as a group member", CheckAtRuntime,
     EFI_NOT_STARTED},
    {u"Request at runtime", RuntimeRequest, EFI_UNSUPPORTED},
    {u"IsUsable at runtime", IsUsableAfterExit, EFI_UNSUPPORTED},
    {u"GetFreeSpace at runtime", RuntimeGetFreeSpace, EFI_UNSUPPORTED},
    {u"LoadCapsules at runtime", RuntimeLoadCapsules, EFI_UNSUPPORTED},
    {u"SaveCapsules at runtime", RuntimeSaveCapsules, EFI_UNSUPPORTED},
    {u"DeleteCapsuleFile at runtime", RuntimeDeleteCapsuleFile, EFI_UNSUPPORTED},
    {u"CapsuleFileStoreRevision read through the runtime GetVariable", CheckRevisionVariable, EFI_SUCCESS},
};

// A volume filter that no volume passes: nothing may be written anywhere.
constexpr ConsumerCheck NoVolumeChecks[] = {
    {u"RequestEnable", RequestEnableCall, EFI_SUCCESS},
    {u"RequestPrepareNew finds no volume that the filter lets through", RequestPrepareNewCall, EFI_NOT_FOUND},
    {u"GetFreeSpace without a volume", CheckFreeSpace, EFI_UNSUPPORTED},
    {u"capsule set generated", GenerateCapsules, EFI_SUCCESS},
    {u"SaveCapsules without a volume", SaveCapsulesCall, EFI_UNSUPPORTED},
    {u"RequestQueryFile finds no file", RequestQueryFileCall, EFI_UNSUPPORTED},
};

CheckList StagingChecksFor(Retrieval Expected) {
  return Expected == Retrieval::NothingStaged ? ListOf(NoVolumeChecks) : ListOf(StagingChecks);
}

// --- Boots handed on to Linux ---------------------------------------------------

// The linux-* scenarios (uboot_rig/linux_test.sh) go on into Linux after the
// consumer's part of a boot, as a platform's boot does: U-Boot's boot script
// starts the consumer and, once it has returned, the boot manager, which
// boots the Linux option. In the first boot the consumer stages the
// scenario's set, or leaves the staging to Linux; in linux-results the
// retrieval boot goes on too, once the consumer has written the capsules'
// results as a platform would. Before it returns it takes its enabler back,
// whose interface lies in this image, which U-Boot unloads then. The driver
// stays. Every other retrieval boot ends as elsewhere.
struct LinuxHandOver {
  const CHAR8 *Scenario;
  CheckList FirstBoot;       // before the hand-over
  CheckList AfterRetrieval;  // empty: the retrieval boot is not handed on
};

constexpr ConsumerCheck EnableOnlyChecks[] = {
    {u"RequestEnable", RequestEnableCall, EFI_SUCCESS},
};

// What the stand-in's processing came to: the first capsule applied, the
// others refused, so that Linux sees both kinds of result.
EFI_STATUS WriteResultsCall(ConsumerState &State) {
  if (State.LoadedCount == 0 || State.LoadedCount > MaximumScenarioCapsules) return EFI_NOT_READY;
  CapsuleOutcome Outcomes[MaximumScenarioCapsules];
  for (UINTN Index = 0; Index < State.LoadedCount; ++Index) {
    Outcomes[Index] = {State.Loaded[Index], Index == 0 ? EFI_SUCCESS : EFI_INCOMPATIBLE_VERSION};
    PrintText(u"INFO result of capsule ");
    PrintDecimal(Index + 1);
    PrintText(u": ");
    PrintStatus(Outcomes[Index].Status);
    EndLine();
  }
  return WriteCapsuleResults(State.SystemTable, Outcomes, State.LoadedCount, State.FileName);
}

constexpr ConsumerCheck ResultChecks[] = {
    {u"capsule results written as a platform writes them", WriteResultsCall, EFI_SUCCESS},
};

constexpr CheckList NoChecks = {nullptr, 0};

constexpr LinuxHandOver LinuxHandOvers[] = {
    {"linux-status", ListOf(StagingChecks), NoChecks},
    {"linux-efibootmgr", ListOf(EnableOnlyChecks), NoChecks},
    {"linux-stage", ListOf(EnableOnlyChecks), NoChecks},
    {"linux-results", ListOf(EnableOnlyChecks), ListOf(ResultChecks)},
    {"linux-cuts", ListOf(StagingChecks), NoChecks},
    {"linux-no-runtime", ListOf(StagingChecks), NoChecks},
};

const LinuxHandOver *HandOverFor(const Scenario *Chosen) {
  if (Chosen == nullptr) return nullptr;
  for (const LinuxHandOver &HandOver : LinuxHandOvers) {
    if (SameRowName(HandOver.Scenario, Chosen->Name)) return &HandOver;
  }
  return nullptr;
}

EFI_STATUS TakeEnablerBack(ConsumerState &State) { return UninstallPlatformEnabler(Boot(State)); }

constexpr ConsumerCheck HandOverChecks[] = {
    {u"platform enabler taken back before Linux", TakeEnablerBack, EFI_SUCCESS},
};

// --- Boot 2: retrieval -------------------------------------------------------

EFI_STATUS ReadWaitingRecord(ConsumerState &State) {
  DiskCapsuleRecord Record;
  UINTN Size = 0;
  return ReadRecordVariable(State, Record, Size);
}

EFI_STATUS HandOffRecordStatus(ConsumerState &State) {
  UINTN Size = 0;
  return Runtime(State)->GetVariable(const_cast<CHAR16 *>(HandOffRecordName), GuidArgument(CapsuleVariableGuid),
                                     nullptr, &Size, nullptr);
}

// Starts from an empty list with room for every scenario's set, so that what
// the call wrote, or did not write, shows afterwards.
EFI_STATUS LoadCapsulesCall(ConsumerState &State) {
  if (State.Store == nullptr) return EFI_NOT_READY;
  for (EFI_CAPSULE_HEADER *&Entry : State.Loaded) Entry = nullptr;
  State.LoadedCount = MaximumScenarioCapsules;
  return State.Store->LoadCapsules(State.Store, State.Loaded, &State.LoadedCount);
}

EFI_STATUS CheckCapsulesReturned(ConsumerState &State) {
  if (State.Chosen == nullptr) return EFI_NOT_READY;
  const CapsuleSizeList &Capsules = State.Chosen->Capsules;
  PrintInfo(u"capsules returned", State.LoadedCount, u"");
  if (State.LoadedCount != Capsules.Count) return EFI_BAD_BUFFER_SIZE;
  for (UINTN Index = 0; Index < Capsules.Count; ++Index) {
    const EFI_CAPSULE_HEADER *Capsule = State.Loaded[Index];
    if (Capsule == nullptr) return EFI_NOT_READY;
    PrintInfo(u"capsule returned", Capsule->CapsuleImageSize, u" bytes");
    if (Capsule->CapsuleImageSize != Capsules.Sizes[Index] ||
        !CapsuleMatches(reinterpret_cast<const UINT8 *>(Capsule), Capsules.Sizes[Index], State.Chosen->Seed,
                        Index)) {
      return EFI_COMPROMISED_DATA;
    }
  }
  return EFI_SUCCESS;
}

EFI_STATUS CheckListUntouched(ConsumerState &State) {
  if (State.LoadedCount != MaximumScenarioCapsules) return EFI_BAD_BUFFER_SIZE;
  for (const EFI_CAPSULE_HEADER *Entry : State.Loaded) {
    if (Entry != nullptr) return EFI_COMPROMISED_DATA;
  }
  return EFI_SUCCESS;
}

EFI_STATUS DeleteCapsuleFileCall(ConsumerState &State) {
  if (State.Store == nullptr) return EFI_NOT_READY;
  return State.Store->DeleteCapsuleFile(State.Store);
}

constexpr ConsumerCheck CapsulesReturnedChecks[] = {
    {u"RequestEnable", RequestEnableCall, EFI_SUCCESS},
    {u"hand-off record waiting", ReadWaitingRecord, EFI_SUCCESS},
    {u"file-system volumes listed in handle order", ListVolumes, EFI_SUCCESS},
    {u"RequestLocateStored", RequestLocateStoredCall, EFI_SUCCESS},
    {u"hand-off record used up", HandOffRecordStatus, EFI_NOT_FOUND},
    {u"LoadCapsules", LoadCapsulesCall, EFI_SUCCESS},
    {u"capsules match the staged ones byte for byte", CheckCapsulesReturned, EFI_SUCCESS},
    {u"RequestQueryFile finds the open file", RequestQueryFileCall, EFI_SUCCESS},
    {u"DeleteCapsuleFile", DeleteCapsuleFileCall, EFI_SUCCESS},
    {u"RequestQueryFile after the delete", RequestQueryFileCall, EFI_UNSUPPORTED},
};

// Prints "INFO capsule handed out: SIZE bytes, CRC-32 0x..." for each.
EFI_STATUS ReportCapsulesReturned(ConsumerState &State) {
  PrintInfo(u"capsules returned", State.LoadedCount, u"");
  if (State.LoadedCount == 0 || State.LoadedCount > MaximumScenarioCapsules) return EFI_BAD_BUFFER_SIZE;
  for (UINTN Index = 0; Index < State.LoadedCount; ++Index) {
    const EFI_CAPSULE_HEADER *Capsule = State.Loaded[Index];
    if (Capsule == nullptr) return EFI_NOT_READY;
    PrintText(u"INFO capsule handed out: ");
    PrintDecimal(Capsule->CapsuleImageSize);
    PrintText(u" bytes, CRC-32 ");
    PrintHex(Crc32Of(reinterpret_cast<const UINT8 *>(Capsule), Capsule->CapsuleImageSize));
    EndLine();
  }
  return EFI_SUCCESS;
}

constexpr ConsumerCheck ReportedToHostChecks[] = {
    {u"RequestEnable", RequestEnableCall, EFI_SUCCESS},
    {u"hand-off record waiting", ReadWaitingRecord, EFI_SUCCESS},
    {u"file-system volumes listed in handle order", ListVolumes, EFI_SUCCESS},
    {u"RequestLocateStored", RequestLocateStoredCall, EFI_SUCCESS},
    {u"hand-off record used up", HandOffRecordStatus, EFI_NOT_FOUND},
    {u"LoadCapsules", LoadCapsulesCall, EFI_SUCCESS},
    {u"capsules handed out, each reported to the host", ReportCapsulesReturned, EFI_SUCCESS},
    {u"RequestQueryFile finds the open file", RequestQueryFileCall, EFI_SUCCESS},
    {u"DeleteCapsuleFile", DeleteCapsuleFileCall, EFI_SUCCESS},
    {u"RequestQueryFile after the delete", RequestQueryFileCall, EFI_UNSUPPORTED},
};

constexpr ConsumerCheck NameWithoutFileChecks[] = {
    {u"RequestEnable", RequestEnableCall, EFI_SUCCESS},
    {u"hand-off record waiting", ReadWaitingRecord, EFI_SUCCESS},
    {u"file-system volumes listed in handle order", ListVolumes, EFI_SUCCESS},
    {u"RequestLocateStored finds no volume with the file", RequestLocateStoredCall, EFI_NOT_FOUND},
    {u"hand-off record used up", HandOffRecordStatus, EFI_NOT_FOUND},
    {u"LoadCapsules without a volume", LoadCapsulesCall, EFI_UNSUPPORTED},
    {u"nothing handed out", CheckListUntouched, EFI_SUCCESS},
    {u"DeleteCapsuleFile without a file", DeleteCapsuleFileCall, EFI_UNSUPPORTED},
};

constexpr ConsumerCheck TruncatedFileChecks[] = {
    {u"RequestEnable", RequestEnableCall, EFI_SUCCESS},
    {u"hand-off record waiting", ReadWaitingRecord, EFI_SUCCESS},
    {u"file-system volumes listed in handle order", ListVolumes, EFI_SUCCESS},
    {u"RequestLocateStored", RequestLocateStoredCall, EFI_SUCCESS},
    {u"hand-off record used up", HandOffRecordStatus, EFI_NOT_FOUND},
    {u"LoadCapsules of the truncated file", LoadCapsulesCall, EFI_VOLUME_CORRUPTED},
    {u"nothing handed out", CheckListUntouched, EFI_SUCCESS},
    {u"DeleteCapsuleFile discards the truncated file", DeleteCapsuleFileCall, EFI_SUCCESS},
};

struct RetrievalPlan {
  Retrieval Expected;
  CheckList Checks;
};

constexpr RetrievalPlan RetrievalPlans[] = {
    {Retrieval::CapsulesReturned, ListOf(CapsulesReturnedChecks)},
    {Retrieval::NameWithoutFile, ListOf(NameWithoutFileChecks)},
    {Retrieval::TruncatedFile, ListOf(TruncatedFileChecks)},
    {Retrieval::ReportedToHost, ListOf(ReportedToHostChecks)},
};

CheckList RetrievalChecksFor(Retrieval Expected) {
  for (const RetrievalPlan &Plan : RetrievalPlans) {
    if (Plan.Expected == Expected) return Plan.Checks;
  }
  return {nullptr, 0};
}

// --- Running the checks ------------------------------------------------------

struct Tally {
  UINT64 Passed;
  UINT64 Failed;
};

VOID PrintOutcome(const ConsumerCheck &Check, EFI_STATUS Status) {
  PrintText(Status == Check.Expected ? u"PASS " : u"FAIL ");
  PrintText(Check.Name);
  if (Status == Check.Expected) {
    if (Status != EFI_SUCCESS) {
      PrintText(u" (");
      PrintStatus(Status);
      PrintText(u")");
    }
  } else {
    PrintText(u": ");
    PrintStatus(Status);
    PrintText(u", expected ");
    PrintStatus(Check.Expected);
  }
  EndLine();
}

VOID RunChecks(const CheckList &List, ConsumerState &State, Tally &Count) {
  for (UINTN Index = 0; Index < List.Count; ++Index) {
    const ConsumerCheck &Check = List.Checks[Index];
    EFI_STATUS Status = Check.Run(State);
    PrintOutcome(Check, Status);
    if (Status == Check.Expected) {
      ++Count.Passed;
    } else {
      ++Count.Failed;
    }
  }
}

VOID PrintSummary(const Tally &Count) {
  PrintDecimal(Count.Passed);
  PrintText(u" passed, ");
  PrintDecimal(Count.Failed);
  PrintText(u" failed");
  EndLine();
}

// A record waiting from the boot before means this boot retrieves.
bool RecordWaiting(ConsumerState &State) { return HandOffRecordStatus(State) == EFI_BUFFER_TOO_SMALL; }

}  // namespace

extern "C" EFI_STATUS EFIAPI ConsumerMain(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  AttachConsole(SystemTable->ConOut);
  PrintText(u"CapsuleFileStore test consumer");
  EndLine();

  ConsumerState State = {};
  State.ImageHandle = ImageHandle;
  State.SystemTable = SystemTable;
  bool Retrieving = RecordWaiting(State);
  PrintText(Retrieving ? u"BOOT 2 retrieval" : u"BOOT 1 staging");
  EndLine();

  Tally Count = {0, 0};
  RunChecks(ListOf(StartUpChecks), State, Count);
  Retrieval Expected = State.Chosen != nullptr ? State.Chosen->Expected : Retrieval::CapsulesReturned;
  const LinuxHandOver *HandOver = HandOverFor(State.Chosen);
  bool HandingOver = HandOver != nullptr && (!Retrieving || HandOver->AfterRetrieval.Count != 0);
  if (Retrieving) {
    RunChecks(RetrievalChecksFor(Expected), State, Count);
    if (HandingOver) RunChecks(HandOver->AfterRetrieval, State, Count);
  } else if (HandingOver) {
    RunChecks(HandOver->FirstBoot, State, Count);
  } else {
    RunChecks(StagingChecksFor(Expected), State, Count);
    if (Expected != Retrieval::NothingStaged) RunChecks(ListOf(RuntimeChecks), State, Count);
  }
  if (HandingOver) RunChecks(ListOf(HandOverChecks), State, Count);
  PrintSummary(Count);
  if (HandingOver) {
    PrintText(u"INFO handing the boot on to Linux");
    EndLine();
    return EFI_SUCCESS;
  }

  // After the address switch this is the runtime ResetSystem.
  SystemTable->RuntimeServices->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
  PrintText(u"ResetSystem returned; resetting directly");
  EndLine();
  ResetDirectly();
  return EFI_SUCCESS;
}
