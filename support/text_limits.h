// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "platform/uefi_types.h"

// Bound on every text the support library formats or scans, in characters.
constexpr UINTN MaxTextLength = 1000000;
