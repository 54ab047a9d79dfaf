// SPDX-License-Identifier: BSD-2-Clause
#include "service/connection_policy.h"

#include "devpath/text_to_device_path.h"
#include "platform/firmware_tables.h"
#include "support/pool.h"

namespace {

// Drivers just bound may still be bringing their devices up (disks spinning
// up, USB storage enumerating); the volume search that follows waits for them.
constexpr UINTN SettleTime = 1000000;  // microseconds: one second

EFI_STATUS DispatchDrivers() { return gDxeServices != nullptr ? gDxeServices->Dispatch() : EFI_NOT_FOUND; }

VOID ConnectEverything() {
  for (;;) {
    UINTN Count = 0;
    EFI_HANDLE *Handles = nullptr;
    if (EFI_ERROR(gBootServices->LocateHandleBuffer(AllHandles, nullptr, nullptr, &Count, &Handles))) return;
    for (UINTN Index = 0; Index < Count; ++Index) {
      gBootServices->ConnectController(Handles[Index], nullptr, nullptr, TRUE);
    }
    FreeBuffer(Handles);
    if (EFI_ERROR(DispatchDrivers())) return;
  }
}

// A VGA-compatible display device on the path: base class 03, subclass 00,
// interface 00, or the pre-class-code VGA device (00, 01). Any failure to
// tell lets the device be connected.
bool LeadsToVgaDevice(EFI_DEVICE_PATH_PROTOCOL *Path) {
  EFI_DEVICE_PATH_PROTOCOL *Cursor = Path;
  EFI_HANDLE Handle = nullptr;
  VOID *Interface = nullptr;
  if (EFI_ERROR(gBootServices->LocateDevicePath(GuidArgument(EfiPciIoProtocolGuid), &Cursor, &Handle)) ||
      EFI_ERROR(gBootServices->HandleProtocol(Handle, GuidArgument(EfiPciIoProtocolGuid), &Interface))) {
    return false;
  }
  EFI_PCI_IO_PROTOCOL *PciIo = static_cast<EFI_PCI_IO_PROTOCOL *>(Interface);
  UINT8 Header[64];
  if (EFI_ERROR(PciIo->Pci.Read(PciIo, EfiPciIoWidthUint32, 0, sizeof(Header) / sizeof(UINT32), Header))) {
    return false;
  }
  UINT8 BaseClass = Header[11], SubClass = Header[10], Interface8 = Header[9];
  return (BaseClass == 0x03 && SubClass == 0x00 && Interface8 == 0x00) || (BaseClass == 0x00 && SubClass == 0x01);
}

// Connects along the path until it is matched whole or stops making progress.
VOID ConnectAlongPath(EFI_DEVICE_PATH_PROTOCOL *Path, BOOLEAN Recursive) {
  EFI_HANDLE Previous = nullptr;
  EFI_DEVICE_PATH_PROTOCOL *PreviousRemaining = nullptr;
  for (;;) {
    EFI_DEVICE_PATH_PROTOCOL *Remaining = Path;
    EFI_HANDLE Handle = nullptr;
    if (EFI_ERROR(gBootServices->LocateDevicePath(GuidArgument(EfiDevicePathProtocolGuid), &Remaining, &Handle))) {
      return;
    }
    bool WholePath = IsEndEntire(Remaining);
    EFI_DEVICE_PATH_PROTOCOL *Connect = WholePath ? nullptr : Remaining;
    BOOLEAN Deep = WholePath ? Recursive : FALSE;
    while (EFI_ERROR(gBootServices->ConnectController(Handle, nullptr, Connect, Deep))) {
      if (EFI_ERROR(DispatchDrivers())) break;
    }
    // A match that did not move further along the path makes no progress either.
    if (WholePath || Handle == Previous || (PreviousRemaining != nullptr && Remaining <= PreviousRemaining)) return;
    Previous = Handle;
    PreviousRemaining = Remaining;
  }
}

VOID ConnectListedRow(const ConnectListRow &Row) {
  EFI_DEVICE_PATH_PROTOCOL *Path = nullptr;
  if (EFI_ERROR(ConvertTextToDevicePath(Row.DevicePathText, &Path))) return;
  if (!LeadsToVgaDevice(Path)) {
    EFI_DEVICE_PATH_PROTOCOL *PciPart = PciNodeBelowRootBridge(Path);
    if (PciPart != nullptr) ConnectRootBridgePaths(PciPart);
    ConnectAlongPath(Path, Row.Recursive);
  }
  FreeBuffer(Path);
}

}  // namespace

VOID BringUpDevices(const ConnectListRow *Rows) {
  if (Rows[0].DevicePathText != nullptr) {
    ConnectListedPaths(Rows);
    DispatchDrivers();
  } else {
    ConnectEverything();
  }
  gBootServices->Stall(SettleTime);
}

VOID ConnectListedPaths(const ConnectListRow *Rows) {
  for (const ConnectListRow *Row = Rows; Row->DevicePathText != nullptr; ++Row) ConnectListedRow(*Row);
}

EFI_STATUS ConnectRootBridgePaths(EFI_DEVICE_PATH_PROTOCOL *RemainingPath) {
  if (RemainingPath == nullptr) return EFI_INVALID_PARAMETER;
  UINTN Count = 0;
  EFI_HANDLE *Handles = nullptr;
  if (EFI_ERROR(gBootServices->LocateHandleBuffer(ByProtocol, GuidArgument(EfiPciRootBridgeIoProtocolGuid), nullptr,
                                                  &Count, &Handles))) {
    return EFI_NOT_FOUND;
  }
  EFI_STATUS Status = EFI_NOT_FOUND;
  for (UINTN Index = 0; Index < Count; ++Index) {
    Status = gBootServices->ConnectController(Handles[Index], nullptr, RemainingPath, FALSE);
  }
  FreeBuffer(Handles);
  return Status;
}
