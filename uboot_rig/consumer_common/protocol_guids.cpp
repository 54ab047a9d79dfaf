// SPDX-License-Identifier: BSD-2-Clause
// The public header's GUID variables, which each image of a consumer defines
// once: here for the test consumer, the power-cut consumer and the cost probe.
#include "service/capsule_file_store.h"

#pragma GCC poison std

EFI_GUID CapsuleFileStoreProtocolGuid = CAPSULE_FILE_STORE_PROTOCOL_GUID;
EFI_GUID EnablerProtocolGuid = ENABLER_PROTOCOL_GUID;
