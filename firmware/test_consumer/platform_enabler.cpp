// SPDX-License-Identifier: BSD-2-Clause
#include "firmware/test_consumer/platform_enabler.h"

#include "service/capsule_file_store.h"

#pragma GCC poison std

namespace {

// The service only tests for the protocol and reads nothing of it.
struct PlatformEnabler {
  UINT64 Revision;
};
PlatformEnabler Enabler = {1};

}  // namespace

EFI_STATUS InstallPlatformEnabler(EFI_BOOT_SERVICES *Boot) {
  EFI_HANDLE Handle = nullptr;
  return Boot->InstallProtocolInterface(&Handle, GuidArgument(EnablerProtocolGuid), EFI_NATIVE_INTERFACE, &Enabler);
}
