/* SPDX-License-Identifier: BSD-2-Clause */
/*
 * Platform code in C that keeps two capsules across a reset through
 * CapsuleFileStoreProtocol, booted as \EFI\BOOT\BOOTX64.EFI (on AArch64
 * BOOTAA64.EFI) by the U-Boot test. It starts CapsuleFileStore.efi from its
 * own volume (a firmware image would carry the driver and dispatch it),
 * installs the enabler protocol and then, in the boot that finds no hand-off
 * record, stages the capsules and resets; in the boot after, retrieves them,
 * compares them byte for byte with what it staged, deletes the file and
 * resets. Each step prints a line; the last one reads "C consumer staging
 * passed" or "C consumer retrieval passed", FAILED instead of passed when a
 * step went wrong.
 */
#include "uefi_tables.h"

#include "capsule_file_store/protocol.h"

EFI_GUID CapsuleFileStoreProtocolGuid = CAPSULE_FILE_STORE_PROTOCOL_GUID;
EFI_GUID EnablerProtocolGuid = ENABLER_PROTOCOL_GUID;

static EFI_GUID LoadedImageProtocolGuid = EFI_LOADED_IMAGE_PROTOCOL_GUID;
static EFI_GUID SimpleFileSystemProtocolGuid = EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID;

static EFI_SYSTEM_TABLE *SystemTable;
static EFI_BOOT_SERVICES *BootServices;

/* The platform's enabler: the service only looks for it. */
static UINT64 Enabler = 1;

#define CAPSULE_COUNT 2
static const UINT32 CapsuleSizes[CAPSULE_COUNT] = {4096, 70001};
static const EFI_GUID TestCapsuleGuid = {0x3E7A51C2, 0x9D04, 0x4B6F, {0xA1, 0x58, 0x27, 0xC9, 0x6E, 0x03, 0xB4, 0xD5}};

#define DRIVER_FILE_LIMIT (1024 * 1024)

/* --- Output ---------------------------------------------------------------- */

static VOID Print(const CHAR16 *Text) { SystemTable->ConOut->OutputString(SystemTable->ConOut, (CHAR16 *)Text); }

static VOID PrintHex(UINT64 Value) {
  CHAR16 Digits[19] = {u'0', u'x'};
  UINTN Length = 2;
  for (UINTN Shift = 64; Shift != 0; Shift -= 4) {
    UINTN Digit = (Value >> (Shift - 4)) & 0xF;
    if (Digit != 0 || Length > 2 || Shift == 4) Digits[Length++] = u"0123456789ABCDEF"[Digit];
  }
  Digits[Length] = 0;
  Print(Digits);
}

static const struct {
  EFI_STATUS Status;
  const CHAR16 *Name;
} StatusNames[] = {
    {EFI_SUCCESS, u"EFI_SUCCESS"},
    {EFI_INVALID_PARAMETER, u"EFI_INVALID_PARAMETER"},
    {EFI_UNSUPPORTED, u"EFI_UNSUPPORTED"},
    {EFI_BAD_BUFFER_SIZE, u"EFI_BAD_BUFFER_SIZE"},
    {EFI_OUT_OF_RESOURCES, u"EFI_OUT_OF_RESOURCES"},
    {EFI_INCOMPATIBLE_VERSION, u"EFI_INCOMPATIBLE_VERSION"},
    {EFI_COMPROMISED_DATA, u"EFI_COMPROMISED_DATA"},
};

static VOID PrintStatus(EFI_STATUS Status) {
  for (UINTN Index = 0; Index < sizeof(StatusNames) / sizeof(StatusNames[0]); ++Index) {
    if (StatusNames[Index].Status == Status) {
      Print(StatusNames[Index].Name);
      return;
    }
  }
  PrintHex(Status);
}

/* Prints the step's line; TRUE when it succeeded. */
static BOOLEAN Step(const CHAR16 *Name, EFI_STATUS Status) {
  Print(u"C consumer: ");
  Print(Name);
  Print(u" ");
  PrintStatus(Status);
  Print(u"\r\n");
  return Status == EFI_SUCCESS;
}

/* --- The capsules ---------------------------------------------------------- */

/* Capsule Index as staged: its header, then bytes that depend on their place. */
static EFI_CAPSULE_HEADER *MakeCapsule(UINTN Index) {
  VOID *Buffer = NULL;
  if (EFI_ERROR(BootServices->AllocatePool(EfiBootServicesData, CapsuleSizes[Index], &Buffer))) return NULL;
  EFI_CAPSULE_HEADER *Capsule = Buffer;
  UINT8 *Bytes = Buffer;
  for (UINT32 Offset = sizeof(*Capsule); Offset < CapsuleSizes[Index]; ++Offset) {
    Bytes[Offset] = (UINT8)(Offset * 7 + (Offset >> 9) + Index * 101);
  }
  Capsule->CapsuleGuid = TestCapsuleGuid;
  Capsule->HeaderSize = sizeof(*Capsule);
  Capsule->Flags = 0;
  Capsule->CapsuleImageSize = CapsuleSizes[Index];
  return Capsule;
}

static BOOLEAN SameBytes(const VOID *A, const VOID *B, UINTN Size) {
  const UINT8 *X = A;
  const UINT8 *Y = B;
  for (UINTN Index = 0; Index < Size; ++Index) {
    if (X[Index] != Y[Index]) return FALSE;
  }
  return TRUE;
}

/* EFI_SUCCESS when the capsules returned are the ones staged, byte for byte. */
static EFI_STATUS CompareWithStaged(EFI_CAPSULE_HEADER **Capsules, UINTN Count) {
  if (Count != CAPSULE_COUNT) return EFI_BAD_BUFFER_SIZE;
  for (UINTN Index = 0; Index < CAPSULE_COUNT; ++Index) {
    EFI_CAPSULE_HEADER *Staged = MakeCapsule(Index);
    if (Staged == NULL) return EFI_OUT_OF_RESOURCES;
    BOOLEAN Same = Capsules[Index]->CapsuleImageSize == Staged->CapsuleImageSize &&
                   SameBytes(Capsules[Index], Staged, Staged->CapsuleImageSize);
    BootServices->FreePool(Staged);
    if (!Same) return EFI_COMPROMISED_DATA;
  }
  return EFI_SUCCESS;
}

/* --- The two sequences ----------------------------------------------------- */

/* Before the reset: a volume and a new file, the capsules into it, then the
 * hand-off record. The service copies the capsules, so they can go. */
static BOOLEAN StageCapsules(CapsuleFileStoreProtocol *Store) {
  EFI_CAPSULE_HEADER *Capsules[CAPSULE_COUNT] = {NULL, NULL};
  UINT64 FreeSpace = 0;
  BOOLEAN Made = TRUE;
  BOOLEAN Saved = FALSE;

  if (!Step(u"RequestPrepareNew", Store->Request(Store, RequestPrepareNew, 0, 0))) return FALSE;
  if (!Step(u"GetFreeSpace", Store->GetFreeSpace(Store, 0, 0, &FreeSpace))) return FALSE;
  for (UINTN Index = 0; Index < CAPSULE_COUNT; ++Index) {
    Capsules[Index] = MakeCapsule(Index);
    Made = Made && Capsules[Index] != NULL;
  }
  if (Made) Saved = Step(u"SaveCapsules", Store->SaveCapsules(Store, Capsules, CAPSULE_COUNT));
  for (UINTN Index = 0; Index < CAPSULE_COUNT; ++Index) {
    if (Capsules[Index] != NULL) BootServices->FreePool(Capsules[Index]);
  }
  return Saved && Step(u"RequestCommit", Store->Request(Store, RequestCommit, 0, 0));
}

/* After the reset, once RequestLocateStored has found the file: ask for the
 * capsules with room for one, and again with as many entries as the first
 * call reported. The capsules stay in the service's memory until boot
 * services end. */
static BOOLEAN RetrieveCapsules(CapsuleFileStoreProtocol *Store) {
  EFI_CAPSULE_HEADER *First[1];
  EFI_CAPSULE_HEADER **Capsules = First;
  UINTN Count = 1;
  EFI_STATUS Status = Store->LoadCapsules(Store, Capsules, &Count);
  if (Status == EFI_OUT_OF_RESOURCES && Count > 1) {
    VOID *List = NULL;
    Status = BootServices->AllocatePool(EfiBootServicesData, Count * sizeof(*Capsules), &List);
    if (!EFI_ERROR(Status)) {
      Capsules = List;
      Status = Store->LoadCapsules(Store, Capsules, &Count);
    }
  }
  BOOLEAN Passed = Step(u"LoadCapsules", Status) &&
                   Step(u"capsules as staged, byte for byte", CompareWithStaged(Capsules, Count)) &&
                   Step(u"DeleteCapsuleFile", Store->DeleteCapsuleFile(Store));
  if (Capsules != First) BootServices->FreePool(Capsules);
  return Passed;
}

/* --- Start-up -------------------------------------------------------------- */

/* Reads the driver from the root of this image's volume and starts it. */
static EFI_STATUS StartDriver(EFI_HANDLE ImageHandle) {
  VOID *Interface = NULL;
  EFI_STATUS Status = BootServices->HandleProtocol(ImageHandle, &LoadedImageProtocolGuid, &Interface);
  if (EFI_ERROR(Status)) return Status;
  EFI_HANDLE Device = ((EFI_LOADED_IMAGE_PROTOCOL *)Interface)->DeviceHandle;
  Status = BootServices->HandleProtocol(Device, &SimpleFileSystemProtocolGuid, &Interface);
  if (EFI_ERROR(Status)) return Status;
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *Volume = Interface;
  EFI_FILE_PROTOCOL *Root = NULL;
  Status = Volume->OpenVolume(Volume, &Root);
  if (EFI_ERROR(Status)) return Status;
  EFI_FILE_PROTOCOL *File = NULL;
  Status = Root->Open(Root, &File, u"\\CapsuleFileStore.efi", EFI_FILE_MODE_READ, 0);
  Root->Close(Root);
  if (EFI_ERROR(Status)) return Status;

  VOID *Image = NULL;
  UINTN Size = DRIVER_FILE_LIMIT;
  Status = BootServices->AllocatePool(EfiBootServicesData, Size, &Image);
  if (!EFI_ERROR(Status)) {
    Status = File->Read(File, &Size, Image);
    if (!EFI_ERROR(Status) && Size == DRIVER_FILE_LIMIT) Status = EFI_BAD_BUFFER_SIZE;
  }
  File->Close(File);
  EFI_HANDLE Driver = NULL;
  if (!EFI_ERROR(Status)) Status = BootServices->LoadImage(FALSE, ImageHandle, NULL, Image, Size, &Driver);
  if (Image != NULL) BootServices->FreePool(Image);
  if (EFI_ERROR(Status)) return Status;
  return BootServices->StartImage(Driver, NULL, NULL);
}

static EFI_STATUS LocateStore(CapsuleFileStoreProtocol **Store) {
  VOID *Interface = NULL;
  EFI_STATUS Status = BootServices->LocateProtocol(&CapsuleFileStoreProtocolGuid, NULL, &Interface);
  if (EFI_ERROR(Status)) return Status;
  *Store = Interface;
  return (*Store)->Revision == CapsuleFileStoreRevision ? EFI_SUCCESS : EFI_INCOMPATIBLE_VERSION;
}

static EFI_STATUS InstallEnabler(VOID) {
  EFI_HANDLE Handle = NULL;
  return BootServices->InstallProtocolInterface(&Handle, &EnablerProtocolGuid, EFI_NATIVE_INTERFACE, &Enabler);
}

/* The boot that finds a hand-off record retrieves; the one that finds none
 * (RequestLocateStored: EFI_UNSUPPORTED) stages. */
static BOOLEAN Run(EFI_HANDLE ImageHandle, const CHAR16 **Phase) {
  CapsuleFileStoreProtocol *Store = NULL;
  *Phase = u"start-up";
  if (!Step(u"driver started", StartDriver(ImageHandle))) return FALSE;
  if (!Step(u"protocol located, revision 0x1004", LocateStore(&Store))) return FALSE;
  if (!Step(u"enabler installed", InstallEnabler())) return FALSE;
  if (!Step(u"RequestEnable", Store->Request(Store, RequestEnable, 0, 0))) return FALSE;
  EFI_STATUS Status = Store->Request(Store, RequestLocateStored, 0, 0);
  if (Status == EFI_UNSUPPORTED) {
    *Phase = u"staging";
    Print(u"C consumer: no hand-off record waiting, staging\r\n");
    return StageCapsules(Store);
  }
  *Phase = u"retrieval";
  return Step(u"RequestLocateStored", Status) && RetrieveCapsules(Store);
}

EFI_STATUS EFIAPI CConsumerMain(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *Table) {
  SystemTable = Table;
  BootServices = Table->BootServices;
  Print(u"CapsuleFileStore C consumer\r\n");
  const CHAR16 *Phase = NULL;
  BOOLEAN Passed = Run(ImageHandle, &Phase);
  Print(u"C consumer ");
  Print(Phase);
  Print(Passed ? u" passed\r\n" : u" FAILED\r\n");
  Table->RuntimeServices->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, NULL);
  return EFI_SUCCESS;
}
