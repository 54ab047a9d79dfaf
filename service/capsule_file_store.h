// SPDX-License-Identifier: BSD-2-Clause
// The capsule file store service: the service's private instance record
// around the published protocol, and the driver's entry points.
#pragma once

#include "platform/uefi_services.h"

// protocol.h follows the UEFI base names, which the platform layer gives.
#include "include/capsule_file_store/formats.h"
#include "include/capsule_file_store/protocol.h"

static_assert(offsetof(CapsuleFileStoreProtocol, Request) == 8, "CapsuleFileStoreProtocol");
static_assert(offsetof(CapsuleFileStoreProtocol, DeleteCapsuleFile) == 48, "CapsuleFileStoreProtocol");
static_assert(sizeof(CapsuleFileStoreProtocol) == 56, "CapsuleFileStoreProtocol");

constexpr UINT32 CapsuleFileStoreSignature = 0x52535043;  // "CPSR"

// Set once the protocol is installed, volatile, so that an OS can tell that
// the driver ran in this boot; it holds the revision as a UINT32.
inline constexpr CHAR16 RevisionVariableName[] = CAPSULE_REVISION_VARIABLE;
constexpr UINT32 RevisionVariableAttributes = CAPSULE_REVISION_VARIABLE_ATTRIBUTES;
static_assert(RevisionVariableAttributes == (EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS),
              "RevisionVariableAttributes");

// 64 UCS-2 characters: the name field of the hand-off record, which takes all of it.
constexpr UINTN FileNameBufferSize = sizeof(DiskCapsuleRecord::FileName);

// The service's single private record, in runtime-services data so the
// operations can still read it after the switch to virtual addressing.
struct CapsuleFileStoreInstance {
  UINT32 Signature;
  BOOLEAN AtRuntime;
  BOOLEAN Enabled;
  BOOLEAN Connected;
  // Image came from a LoadCapsules that listed nothing of it: no pointer into
  // it was handed out, so the next image to replace it frees it.
  BOOLEAN ImageUnlisted;
  CHAR16 *VolumeFilter;
  CHAR16 *FileName;  // FileNameBufferSize bytes, NUL-terminated, zero after the NUL
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *Volume;
  EFI_FILE_PROTOCOL *CapsuleFile;
  UINT8 *Image;  // last image written or read; capsules handed out point into it
  UINTN ImageSize;
  CapsuleFileStoreProtocol Interface;
};
static_assert(offsetof(CapsuleFileStoreInstance, AtRuntime) == 4, "CapsuleFileStoreInstance");
static_assert(offsetof(CapsuleFileStoreInstance, ImageUnlisted) == 7, "CapsuleFileStoreInstance");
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

// Image entry point. Returns EFI_SUCCESS, EFI_OUT_OF_RESOURCES, the status of
// a failed creation of the events without which the service could outlive
// boot services (the exit-boot-services group event, the service's
// address-change event), or that of InstallProtocolInterface. On an error
// nothing stays behind: no event, no pool block, no protocol, no variable. On
// success it sets RevisionVariableName; a failure to set it is not acted on.
extern "C" EFI_STATUS EFIAPI CapsuleFileStoreEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);

// Notification of the virtual-address change: marks the instance as at
// runtime, then converts the operation pointers and the instance reference.
VOID EFIAPI OnVirtualAddressChange(EFI_EVENT Event, VOID *Context);
