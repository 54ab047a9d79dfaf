// SPDX-License-Identifier: BSD-2-Clause
#include "uboot_rig/cost_probe/firmware_call_timer.h"

#pragma GCC poison std

namespace {

EFI_SYSTEM_TABLE *TimedSystem;
EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *TimedVolume;
FirmwareCallTicks Spent;

// The firmware's own services, kept while the stand-ins are in place.
EFI_STALL FirmwareStall;
EFI_ALLOCATE_POOL FirmwareAllocatePool;
EFI_FREE_POOL FirmwareFreePool;
EFI_GET_VARIABLE FirmwareGetVariable;
EFI_SET_VARIABLE FirmwareSetVariable;
EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_OPEN_VOLUME FirmwareOpenVolume;
EFI_FILE_PROTOCOL FirmwareFile;  // the members of the first handle timed; the firmware's for every handle
bool FirmwareFileKnown;

// A service that the firmware calls from inside another counts only once.
bool InFirmware;

template <typename Call>
EFI_STATUS Timed(UINT64 &Count, Call Run) {
  if (InFirmware) return Run();
  InFirmware = true;
  UINT64 Start = Ticks();
  EFI_STATUS Status = Run();
  Count += Ticks() - Start;
  InFirmware = false;
  return Status;
}

EFI_STATUS EFIAPI TimedStall(UINTN Microseconds) {
  return Timed(Spent.Stall, [&] { return FirmwareStall(Microseconds); });
}

EFI_STATUS EFIAPI TimedAllocatePool(EFI_MEMORY_TYPE PoolType, UINTN Size, VOID **Buffer) {
  return Timed(Spent.Pool, [&] { return FirmwareAllocatePool(PoolType, Size, Buffer); });
}

EFI_STATUS EFIAPI TimedFreePool(VOID *Buffer) {
  return Timed(Spent.Pool, [&] { return FirmwareFreePool(Buffer); });
}

EFI_STATUS EFIAPI TimedGetVariable(CHAR16 *VariableName, EFI_GUID *VendorGuid, UINT32 *Attributes,
                                   UINTN *DataSize, VOID *Data) {
  return Timed(Spent.Variables,
               [&] { return FirmwareGetVariable(VariableName, VendorGuid, Attributes, DataSize, Data); });
}

EFI_STATUS EFIAPI TimedSetVariable(CHAR16 *VariableName, EFI_GUID *VendorGuid, UINT32 Attributes, UINTN DataSize,
                                   VOID *Data) {
  return Timed(Spent.Variables,
               [&] { return FirmwareSetVariable(VariableName, VendorGuid, Attributes, DataSize, Data); });
}

VOID TimeHandle(EFI_FILE_PROTOCOL *File);

EFI_STATUS EFIAPI TimedOpen(EFI_FILE_PROTOCOL *This, EFI_FILE_PROTOCOL **NewHandle, CHAR16 *FileName,
                            UINT64 OpenMode, UINT64 Attributes) {
  EFI_STATUS Status =
      Timed(Spent.Files, [&] { return FirmwareFile.Open(This, NewHandle, FileName, OpenMode, Attributes); });
  if (!EFI_ERROR(Status)) TimeHandle(*NewHandle);
  return Status;
}

EFI_STATUS EFIAPI TimedClose(EFI_FILE_PROTOCOL *This) {
  return Timed(Spent.Files, [&] { return FirmwareFile.Close(This); });
}

EFI_STATUS EFIAPI TimedDelete(EFI_FILE_PROTOCOL *This) {
  return Timed(Spent.Files, [&] { return FirmwareFile.Delete(This); });
}

EFI_STATUS EFIAPI TimedRead(EFI_FILE_PROTOCOL *This, UINTN *BufferSize, VOID *Buffer) {
  return Timed(Spent.Files, [&] { return FirmwareFile.Read(This, BufferSize, Buffer); });
}

EFI_STATUS EFIAPI TimedWrite(EFI_FILE_PROTOCOL *This, UINTN *BufferSize, VOID *Buffer) {
  return Timed(Spent.Files, [&] { return FirmwareFile.Write(This, BufferSize, Buffer); });
}

EFI_STATUS EFIAPI TimedGetPosition(EFI_FILE_PROTOCOL *This, UINT64 *Position) {
  return Timed(Spent.Files, [&] { return FirmwareFile.GetPosition(This, Position); });
}

EFI_STATUS EFIAPI TimedSetPosition(EFI_FILE_PROTOCOL *This, UINT64 Position) {
  return Timed(Spent.Files, [&] { return FirmwareFile.SetPosition(This, Position); });
}

EFI_STATUS EFIAPI TimedGetInfo(EFI_FILE_PROTOCOL *This, EFI_GUID *InformationType, UINTN *BufferSize,
                               VOID *Buffer) {
  return Timed(Spent.Files, [&] { return FirmwareFile.GetInfo(This, InformationType, BufferSize, Buffer); });
}

EFI_STATUS EFIAPI TimedSetInfo(EFI_FILE_PROTOCOL *This, EFI_GUID *InformationType, UINTN BufferSize,
                               VOID *Buffer) {
  return Timed(Spent.Files, [&] { return FirmwareFile.SetInfo(This, InformationType, BufferSize, Buffer); });
}

EFI_STATUS EFIAPI TimedFlush(EFI_FILE_PROTOCOL *This) {
  return Timed(Spent.Files, [&] { return FirmwareFile.Flush(This); });
}

VOID TimeHandle(EFI_FILE_PROTOCOL *File) {
  if (!FirmwareFileKnown) {
    FirmwareFile = *File;
    FirmwareFileKnown = true;
  }
  File->Open = TimedOpen;
  File->Close = TimedClose;
  File->Delete = TimedDelete;
  File->Read = TimedRead;
  File->Write = TimedWrite;
  File->GetPosition = TimedGetPosition;
  File->SetPosition = TimedSetPosition;
  File->GetInfo = TimedGetInfo;
  File->SetInfo = TimedSetInfo;
  File->Flush = TimedFlush;
}

EFI_STATUS EFIAPI TimedOpenVolume(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *This, EFI_FILE_PROTOCOL **Root) {
  EFI_STATUS Status = Timed(Spent.Files, [&] { return FirmwareOpenVolume(This, Root); });
  if (!EFI_ERROR(Status)) TimeHandle(*Root);
  return Status;
}

}  // namespace

VOID StartFirmwareCallTimer(EFI_SYSTEM_TABLE *SystemTable, EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *Volume) {
  TimedSystem = SystemTable;
  TimedVolume = Volume;
  Spent = {0, 0, 0, 0};
  EFI_BOOT_SERVICES *Boot = SystemTable->BootServices;
  FirmwareStall = Boot->Stall;
  Boot->Stall = TimedStall;
  FirmwareAllocatePool = Boot->AllocatePool;
  Boot->AllocatePool = TimedAllocatePool;
  FirmwareFreePool = Boot->FreePool;
  Boot->FreePool = TimedFreePool;
  FirmwareGetVariable = SystemTable->RuntimeServices->GetVariable;
  SystemTable->RuntimeServices->GetVariable = TimedGetVariable;
  FirmwareSetVariable = SystemTable->RuntimeServices->SetVariable;
  SystemTable->RuntimeServices->SetVariable = TimedSetVariable;
  FirmwareOpenVolume = Volume->OpenVolume;
  Volume->OpenVolume = TimedOpenVolume;
}

FirmwareCallTicks StopFirmwareCallTimer() {
  EFI_BOOT_SERVICES *Boot = TimedSystem->BootServices;
  Boot->Stall = FirmwareStall;
  Boot->AllocatePool = FirmwareAllocatePool;
  Boot->FreePool = FirmwareFreePool;
  TimedSystem->RuntimeServices->GetVariable = FirmwareGetVariable;
  TimedSystem->RuntimeServices->SetVariable = FirmwareSetVariable;
  TimedVolume->OpenVolume = FirmwareOpenVolume;
  return Spent;
}
