// SPDX-License-Identifier: BSD-2-Clause
#include "uboot_rig/consumer_common/platform_enabler.h"

#include "service/capsule_file_store.h"

#pragma GCC poison std

namespace {

// The service only tests for the protocol and reads nothing of it.
struct PlatformEnabler {
  UINT64 Revision;
};
PlatformEnabler Enabler = {1};
EFI_HANDLE EnablerHandle = nullptr;

}  // namespace

EFI_STATUS InstallPlatformEnabler(EFI_BOOT_SERVICES *Boot) {
  return Boot->InstallProtocolInterface(&EnablerHandle, GuidArgument(EnablerProtocolGuid), EFI_NATIVE_INTERFACE,
                                        &Enabler);
}

EFI_STATUS UninstallPlatformEnabler(EFI_BOOT_SERVICES *Boot) {
  if (EnablerHandle == nullptr) return EFI_NOT_READY;
  EFI_STATUS Status = Boot->UninstallProtocolInterface(EnablerHandle, GuidArgument(EnablerProtocolGuid), &Enabler);
  if (!EFI_ERROR(Status)) EnablerHandle = nullptr;
  return Status;
}
