// SPDX-License-Identifier: BSD-2-Clause
// Status values printed by name, as the scenario scripts read them.
#pragma once

#include "platform/uefi_services.h"

// The status's name (EFI_NOT_FOUND) when it is one the consumers meet, else
// its value in hex.
VOID PrintStatus(EFI_STATUS Status);
