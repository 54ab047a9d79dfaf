// SPDX-License-Identifier: BSD-2-Clause
// The cost probe: an EFI application booted as \EFI\BOOT\BOOTX64.EFI (on
// AArch64 BOOTAA64.EFI) that measures what the driver costs inside U-Boot, in
// the virtual time of QEMU's instruction counting. It stages and retrieves
// one capsule through the driver and moves the same bytes through the
// firmware's file protocol on the same volume itself; one CopyMemory of the
// capsule is the yardstick for what the driver adds. uboot_rig/uboot_cost.sh
// boots it twice on fresh disks for each size that \PROBE.TXT names (MiB):
//   boot 1: RequestPrepareNew, SaveCapsules, the bytes written to
//     \DIRECT.BIN, a buffer allocated and the copy, RequestCommit;
//   boot 2: RequestLocateStored, LoadCapsules, \DIRECT.BIN read back, the
//     allocation and the copy again, both reads checked against the staged
//     bytes, DeleteCapsuleFile.
// Each step is reported as lines "COST STEP PART TICKS": PART "all" for the
// whole step, "files", "variables", "pool" and "stall" for its time in those
// firmware services (firmware_call_timer.h). A failed step prints
// "FAIL STEP: STATUS" and ends the boot; a finished boot prints "PROBE done".
#include "uboot_rig/cost_probe/firmware_call_timer.h"
#include "uboot_rig/consumer_common/capsule_set.h"
#include "uboot_rig/consumer_common/console.h"
#include "uboot_rig/consumer_common/driver_loader.h"
#include "uboot_rig/consumer_common/platform_enabler.h"
#include "uboot_rig/consumer_common/status_names.h"
#include "uboot_rig/consumer_common/volume_files.h"
#include "service/capsule_file_store.h"
#include "service/hand_off_variables.h"
#include "support/fast_strings.h"
#include "support/memory.h"

#pragma GCC poison std

namespace {

constexpr const CHAR16 *DriverFileName = u"\\CapsuleFileStore.efi";
constexpr const CHAR16 *SizeFileName = u"\\PROBE.TXT";
constexpr const CHAR16 *DirectFileName = u"\\DIRECT.BIN";
constexpr UINT64 CapsuleSeed = 18;
constexpr UINT32 MiB = 1024 * 1024;
constexpr UINT32 LargestMebibytes = 1024;  // a capsule's size is a UINT32

struct Probe {
  EFI_HANDLE ImageHandle;
  EFI_SYSTEM_TABLE *SystemTable;
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *Volume;  // the probe's own, the only one
  CapsuleFileStoreProtocol *Store;
  UINT32 CapsuleBytes;
};

EFI_BOOT_SERVICES *Boot(Probe &State) { return State.SystemTable->BootServices; }

VOID Report(const CHAR16 *Step, const CHAR16 *Part, UINT64 Value) {
  PrintText(u"COST ");
  PrintText(Step);
  PrintText(u" ");
  PrintText(Part);
  PrintText(u" ");
  PrintDecimal(Value);
  EndLine();
}

// Prints a FAIL line for a step that did not succeed.
bool Succeeded(const CHAR16 *Step, EFI_STATUS Status) {
  if (!EFI_ERROR(Status)) return true;
  PrintText(u"FAIL ");
  PrintText(Step);
  PrintText(u": ");
  PrintStatus(Status);
  EndLine();
  return false;
}

// --- Start-up, both boots ----------------------------------------------------

// The size file holds the capsule's size in MiB as decimal digits.
EFI_STATUS ReadCapsuleSize(Probe &State) {
  VOID *Buffer = nullptr;
  UINTN Size = 0;
  EFI_STATUS Status = ReadOwnVolumeFile(State.ImageHandle, Boot(State), SizeFileName, &Buffer, &Size);
  if (EFI_ERROR(Status)) return Status;
  const CHAR8 *Text = static_cast<const CHAR8 *>(Buffer);
  UINT32 Mebibytes = 0;
  for (UINTN Index = 0; Index < Size && Text[Index] >= '0' && Text[Index] <= '9' && Mebibytes < LargestMebibytes;
       ++Index) {
    Mebibytes = Mebibytes * 10 + static_cast<UINT32>(Text[Index] - '0');
  }
  Boot(State)->FreePool(Buffer);
  if (Mebibytes == 0 || Mebibytes >= LargestMebibytes) return EFI_INVALID_PARAMETER;
  State.CapsuleBytes = Mebibytes * MiB;
  Report(u"capsule", u"bytes", State.CapsuleBytes);
  return EFI_SUCCESS;
}

EFI_STATUS StartService(Probe &State) {
  EFI_STATUS Status = FindOwnVolume(State.ImageHandle, Boot(State), &State.Volume);
  if (EFI_ERROR(Status)) return Status;
  Status = LoadDriverFromOwnVolume(State.ImageHandle, State.SystemTable, DriverFileName);
  if (EFI_ERROR(Status)) return Status;
  VOID *Interface = nullptr;
  Status = Boot(State)->LocateProtocol(GuidArgument(CapsuleFileStoreProtocolGuid), nullptr, &Interface);
  if (EFI_ERROR(Status)) return Status;
  State.Store = static_cast<CapsuleFileStoreProtocol *>(Interface);
  Status = InstallPlatformEnabler(Boot(State));
  if (EFI_ERROR(Status)) return Status;
  return State.Store->Request(State.Store, static_cast<INT32>(RequestEnable), 0, 0);
}

// --- Measurements ------------------------------------------------------------

// Runs a step and reports its time and the part of it spent in the
// firmware's file calls, variable services, pool and Stall.
template <typename Step>
EFI_STATUS Measure(Probe &State, const CHAR16 *Name, Step Run) {
  StartFirmwareCallTimer(State.SystemTable, State.Volume);
  UINT64 Start = Ticks();
  EFI_STATUS Status = Run();
  UINT64 Spent = Ticks() - Start;
  FirmwareCallTicks InFirmware = StopFirmwareCallTimer();
  if (EFI_ERROR(Status)) return Status;
  Report(Name, u"all", Spent);
  Report(Name, u"files", InFirmware.Files);
  Report(Name, u"variables", InFirmware.Variables);
  Report(Name, u"pool", InFirmware.Pool);
  Report(Name, u"stall", InFirmware.Stall);
  return EFI_SUCCESS;
}

EFI_STATUS MeasureRequest(Probe &State, INT64 Code, const CHAR16 *Name) {
  return Measure(State, Name, [&] { return State.Store->Request(State.Store, static_cast<INT32>(Code), 0, 0); });
}

// One CopyMemory of the capsule's bytes, as the driver's own code copies,
// and before it the pool allocation of a buffer of that size.
EFI_STATUS MeasureCopy(Probe &State, const VOID *Source) {
  VOID *Destination = nullptr;
  EFI_STATUS Status = Measure(State, u"allocation", [&] {
    return Boot(State)->AllocatePool(EfiBootServicesData, State.CapsuleBytes, &Destination);
  });
  if (EFI_ERROR(Status)) return Status;
  Status = Measure(State, u"copy", [&] {
    CopyMemory(Destination, Source, State.CapsuleBytes);
    return EFI_SUCCESS;
  });
  Boot(State)->FreePool(Destination);
  return Status;
}

// What the driver's write does on the volume, done by the probe: the volume
// opened, the file created, written and flushed.
EFI_STATUS WriteDirectFile(Probe &State, const VOID *Bytes) {
  EFI_FILE_PROTOCOL *Root = nullptr, *File = nullptr;
  EFI_STATUS Status = State.Volume->OpenVolume(State.Volume, &Root);
  if (EFI_ERROR(Status)) return Status;
  constexpr UINT64 Mode = EFI_FILE_MODE_CREATE | EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE;
  Status = Root->Open(Root, &File, const_cast<CHAR16 *>(DirectFileName), Mode, 0);
  if (!EFI_ERROR(Status)) {
    UINTN Written = State.CapsuleBytes;
    Status = File->Write(File, &Written, const_cast<VOID *>(Bytes));
    if (!EFI_ERROR(Status) && Written != State.CapsuleBytes) Status = EFI_VOLUME_FULL;
    if (!EFI_ERROR(Status)) Status = File->Flush(File);
    File->Close(File);
  }
  Root->Close(Root);
  return Status;
}

// --- Boot 1: staging ---------------------------------------------------------

VOID Stage(Probe &State) {
  VOID *Capsule = nullptr;
  if (!Succeeded(u"capsule allocated", Boot(State)->AllocatePool(EfiBootServicesData, State.CapsuleBytes, &Capsule))) {
    return;
  }
  FillCapsule(static_cast<UINT8 *>(Capsule), State.CapsuleBytes, CapsuleSeed, 0);
  EFI_CAPSULE_HEADER *List[] = {static_cast<EFI_CAPSULE_HEADER *>(Capsule)};
  bool Done = Succeeded(u"RequestPrepareNew", MeasureRequest(State, RequestPrepareNew, u"RequestPrepareNew")) &&
              Succeeded(u"SaveCapsules", Measure(State, u"SaveCapsules", [&] {
                return State.Store->SaveCapsules(State.Store, List, 1);
              })) &&
              Succeeded(u"direct write", Measure(State, u"direct-write", [&] {
                return WriteDirectFile(State, Capsule);
              })) &&
              Succeeded(u"copy", MeasureCopy(State, Capsule)) &&
              Succeeded(u"RequestCommit", State.Store->Request(State.Store, static_cast<INT32>(RequestCommit), 0, 0));
  if (Done) {
    PrintText(u"PROBE done");
    EndLine();
  }
}

// --- Boot 2: retrieval -------------------------------------------------------

bool HoldsCapsule(Probe &State, const VOID *Bytes) {
  return CapsuleMatches(static_cast<const UINT8 *>(Bytes), State.CapsuleBytes, CapsuleSeed, 0);
}

VOID Retrieve(Probe &State) {
  EFI_CAPSULE_HEADER *List[1] = {};
  UINTN Count = 1;
  VOID *Direct = nullptr;
  UINTN DirectSize = 0;
  bool Done =
      Succeeded(u"RequestLocateStored", MeasureRequest(State, RequestLocateStored, u"RequestLocateStored")) &&
      Succeeded(u"LoadCapsules", Measure(State, u"LoadCapsules", [&] {
        return State.Store->LoadCapsules(State.Store, List, &Count);
      })) &&
      Succeeded(u"direct read", Measure(State, u"direct-read", [&] {
        return ReadOwnVolumeFile(State.ImageHandle, Boot(State), DirectFileName, &Direct, &DirectSize);
      })) &&
      Succeeded(u"copy", MeasureCopy(State, Direct)) &&
      Succeeded(u"both reads hold the staged capsule",
                Count == 1 && List[0]->CapsuleImageSize == State.CapsuleBytes && HoldsCapsule(State, List[0]) &&
                        DirectSize == State.CapsuleBytes && HoldsCapsule(State, Direct)
                    ? EFI_SUCCESS
                    : EFI_COMPROMISED_DATA) &&
      Succeeded(u"DeleteCapsuleFile", State.Store->DeleteCapsuleFile(State.Store));
  if (Done) {
    PrintText(u"PROBE done");
    EndLine();
  }
}

// A record waiting from the boot before means this boot retrieves.
bool RecordWaiting(Probe &State) {
  UINTN Size = 0;
  return State.SystemTable->RuntimeServices->GetVariable(const_cast<CHAR16 *>(HandOffRecordName),
                                                         GuidArgument(CapsuleVariableGuid), nullptr, &Size,
                                                         nullptr) == EFI_BUFFER_TOO_SMALL;
}

}  // namespace

extern "C" EFI_STATUS EFIAPI ProbeMain(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  AttachConsole(SystemTable->ConOut);
  Probe State = {ImageHandle, SystemTable, nullptr, nullptr, 0};
  bool Retrieving = RecordWaiting(State);
  PrintText(Retrieving ? u"PROBE boot 2 retrieval" : u"PROBE boot 1 staging");
  EndLine();
  Report(u"fast-strings", u"reported", ProcessorReportsFastStrings());
  if (Succeeded(u"size file", ReadCapsuleSize(State)) && Succeeded(u"driver started", StartService(State))) {
    if (Retrieving) {
      Retrieve(State);
    } else {
      Stage(State);
    }
  }
  SystemTable->RuntimeServices->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
  return EFI_SUCCESS;
}
