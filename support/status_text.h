// SPDX-License-Identifier: BSD-2-Clause
// The texts that formatted output prints for status values (%r).
#pragma once

#include "platform/uefi_types.h"

// The ASCII text of Status, or null when it has none: success and the warnings
// 1 to 5 have one, and so have the errors with codes 1 to 33.
const CHAR8 *StatusText(EFI_STATUS Status);
