// SPDX-License-Identifier: BSD-2-Clause
// The probe's clock, in virtual nanoseconds under QEMU's -icount. One unit
// per processor: the time-stamp counter on x86-64 (virtual_clock_x86.cpp),
// the architected timer's counter CNTVCT_EL0 on AArch64
// (virtual_clock_aarch64.cpp).
#pragma once

#include "platform/uefi_types.h"

UINT64 Ticks();
