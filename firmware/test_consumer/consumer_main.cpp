// The test consumer: an EFI application booted as \EFI\BOOT\BOOTX64.EFI. It
// starts the driver from its own volume, checks the published protocol as a
// platform consumer would, prints one line per check and a closing count,
// then resets the machine so that the emulator exits.
#include "firmware/test_consumer/console.h"
#include "firmware/test_consumer/driver_loader.h"
#include "service/capsule_file_store.h"

#pragma GCC poison std

namespace {

constexpr const CHAR16 *DriverFileName = u"\\CapsuleFileStore.efi";

struct ConsumerState {
  EFI_HANDLE ImageHandle;
  EFI_SYSTEM_TABLE *SystemTable;
  CapsuleFileStoreProtocol *Store;  // null until located
};

// A check passes with EFI_SUCCESS; any other status is printed with its line.
struct ConsumerCheck {
  const CHAR16 *Name;
  EFI_STATUS (*Run)(ConsumerState &State);
};

EFI_STATUS StartDriver(ConsumerState &State) {
  return LoadDriverFromOwnVolume(State.ImageHandle, State.SystemTable, DriverFileName);
}

EFI_STATUS LocateStore(ConsumerState &State) {
  VOID *Interface = nullptr;
  EFI_STATUS Status = State.SystemTable->BootServices->LocateProtocol(
      GuidArgument(CapsuleFileStoreProtocolGuid), nullptr, &Interface);
  if (EFI_ERROR(Status)) return Status;
  State.Store = static_cast<CapsuleFileStoreProtocol *>(Interface);
  return EFI_SUCCESS;
}

EFI_STATUS CheckRevision(ConsumerState &State) {
  if (State.Store == nullptr) return EFI_NOT_READY;
  return State.Store->Revision == CapsuleFileStoreRevision ? EFI_SUCCESS : EFI_INCOMPATIBLE_VERSION;
}

EFI_STATUS CheckUsable(ConsumerState &State) {
  if (State.Store == nullptr) return EFI_NOT_READY;
  return State.Store->IsUsable(State.Store);
}

// Run in order; a check that needs the protocol fails with EFI_NOT_READY when
// an earlier one could not provide it.
constexpr ConsumerCheck Checks[] = {
    {u"driver starts from the boot volume", StartDriver},
    {u"protocol located by its GUID", LocateStore},
    {u"revision is 0x1004", CheckRevision},
    {u"IsUsable returns EFI_SUCCESS", CheckUsable},
};

VOID PrintOutcome(const ConsumerCheck &Check, EFI_STATUS Status) {
  PrintText(Status == EFI_SUCCESS ? u"PASS " : u"FAIL ");
  PrintText(Check.Name);
  if (Status != EFI_SUCCESS) {
    PrintText(u": status ");
    PrintHex(Status);
  }
  EndLine();
}

VOID PrintSummary(UINT64 Passed, UINT64 Failed) {
  PrintDecimal(Passed);
  PrintText(u" passed, ");
  PrintDecimal(Failed);
  PrintText(u" failed");
  EndLine();
}

}  // namespace

extern "C" EFI_STATUS EFIAPI ConsumerMain(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  AttachConsole(SystemTable->ConOut);
  PrintText(u"CapsuleFileStore test consumer");
  EndLine();

  ConsumerState State = {ImageHandle, SystemTable, nullptr};
  UINT64 Passed = 0;
  UINT64 Failed = 0;
  for (const ConsumerCheck &Check : Checks) {
    EFI_STATUS Status = Check.Run(State);
    PrintOutcome(Check, Status);
    if (Status == EFI_SUCCESS) {
      ++Passed;
    } else {
      ++Failed;
    }
  }
  PrintSummary(Passed, Failed);

  SystemTable->RuntimeServices->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
  return EFI_SUCCESS;
}
