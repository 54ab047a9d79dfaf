// The capsule file store service: the published protocol, the service's
// private instance record, the request codes and the driver's entry points.
#pragma once

#include "platform/uefi_services.h"

inline constexpr EFI_GUID CapsuleFileStoreProtocolGuid = {
    0x1C2B04A1, 0x2C42, 0x4D3B, {0xD0, 0x80, 0x6A, 0x65, 0x33, 0x50, 0x05, 0xE4}};
// A platform protocol whose presence allows the service to be enabled.
inline constexpr EFI_GUID EnablerProtocolGuid = {
    0x0B7646A4, 0x6B44, 0x4332, {0x85, 0x88, 0xC8, 0x99, 0x81, 0x17, 0xF2, 0xEF}};

constexpr UINT64 CapsuleFileStoreRevision = 0x1004;

// Request codes of Request. Codes 2, 4 and 7 all query the open file; every
// code not listed succeeds without effect.
constexpr INT64 RequestEnable = 0;
constexpr INT64 RequestLocateStored = 1;
constexpr INT64 RequestQueryFile = 2;
constexpr INT64 RequestPrepareNew = 3;
constexpr INT64 RequestQueryEnabled = 8;
constexpr INT64 RequestCommit = 9;

struct CapsuleFileStoreProtocol;

typedef EFI_STATUS(EFIAPI *CAPSULE_FILE_STORE_REQUEST)(CapsuleFileStoreProtocol *This, INT32 Code,
                                                       UINT64 Argument1, UINT64 Argument2);
typedef EFI_STATUS(EFIAPI *CAPSULE_FILE_STORE_IS_USABLE)(CapsuleFileStoreProtocol *This);
typedef EFI_STATUS(EFIAPI *CAPSULE_FILE_STORE_GET_FREE_SPACE)(CapsuleFileStoreProtocol *This, UINT64 Argument1,
                                                              UINT64 Argument2, UINT64 *FreeSpace);
typedef EFI_STATUS(EFIAPI *CAPSULE_FILE_STORE_LOAD_CAPSULES)(CapsuleFileStoreProtocol *This,
                                                             EFI_CAPSULE_HEADER **CapsuleList,
                                                             UINTN *CapsuleCount);
typedef EFI_STATUS(EFIAPI *CAPSULE_FILE_STORE_SAVE_CAPSULES)(CapsuleFileStoreProtocol *This,
                                                             EFI_CAPSULE_HEADER **CapsuleList,
                                                             UINTN CapsuleCount);
typedef EFI_STATUS(EFIAPI *CAPSULE_FILE_STORE_DELETE_FILE)(CapsuleFileStoreProtocol *This);

// The published interface. Every operation returns EFI_UNSUPPORTED once boot
// services have ended or the firmware has switched to virtual addressing.
struct CapsuleFileStoreProtocol {
  UINT64 Revision;
  CAPSULE_FILE_STORE_REQUEST Request;
  CAPSULE_FILE_STORE_IS_USABLE IsUsable;
  CAPSULE_FILE_STORE_GET_FREE_SPACE GetFreeSpace;
  CAPSULE_FILE_STORE_LOAD_CAPSULES LoadCapsules;
  CAPSULE_FILE_STORE_SAVE_CAPSULES SaveCapsules;
  CAPSULE_FILE_STORE_DELETE_FILE DeleteCapsuleFile;
};
static_assert(offsetof(CapsuleFileStoreProtocol, Request) == 8, "CapsuleFileStoreProtocol");
static_assert(offsetof(CapsuleFileStoreProtocol, DeleteCapsuleFile) == 48, "CapsuleFileStoreProtocol");
static_assert(sizeof(CapsuleFileStoreProtocol) == 56, "CapsuleFileStoreProtocol");

constexpr UINT32 CapsuleFileStoreSignature = 0x52535043;  // "CPSR"
constexpr UINTN FileNameBufferSize = 128;                  // 64 UCS-2 characters

// The service's single private record, in runtime-services data so the
// operations can still read it after the switch to virtual addressing.
struct CapsuleFileStoreInstance {
  UINT32 Signature;
  BOOLEAN AtRuntime;
  BOOLEAN Enabled;
  BOOLEAN Connected;
  CHAR16 *VolumeFilter;
  CHAR16 *FileName;  // FileNameBufferSize bytes, NUL-terminated, zero after the NUL
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *Volume;
  EFI_FILE_PROTOCOL *CapsuleFile;
  UINT8 *Image;  // last image written or read; never freed, capsules handed out point into it
  UINTN ImageSize;
  CapsuleFileStoreProtocol Interface;
};
static_assert(offsetof(CapsuleFileStoreInstance, AtRuntime) == 4, "CapsuleFileStoreInstance");
static_assert(offsetof(CapsuleFileStoreInstance, VolumeFilter) == 8, "CapsuleFileStoreInstance");
static_assert(offsetof(CapsuleFileStoreInstance, ImageSize) == 48, "CapsuleFileStoreInstance");
static_assert(offsetof(CapsuleFileStoreInstance, Interface) == 56, "CapsuleFileStoreInstance");
static_assert(sizeof(CapsuleFileStoreInstance) == 112, "CapsuleFileStoreInstance");

inline CapsuleFileStoreInstance *InstanceFromInterface(CapsuleFileStoreProtocol *This) {
  return reinterpret_cast<CapsuleFileStoreInstance *>(reinterpret_cast<UINT8 *>(This) -
                                                      offsetof(CapsuleFileStoreInstance, Interface));
}

// The driver's one instance; null until start-up has allocated it.
extern CapsuleFileStoreInstance *gCapsuleFileStore;

// Image entry point. Returns the result of the service initialisation:
// EFI_SUCCESS, EFI_OUT_OF_RESOURCES, or the status of InstallProtocolInterface.
extern "C" EFI_STATUS EFIAPI CapsuleFileStoreEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);

// Notification of the virtual-address change: marks the instance as at
// runtime, then converts the operation pointers and the instance reference.
VOID EFIAPI OnVirtualAddressChange(EFI_EVENT Event, VOID *Context);
