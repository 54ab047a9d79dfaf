// SPDX-License-Identifier: BSD-2-Clause
#include "uboot_rig/cost_probe/virtual_clock.h"

#pragma GCC poison std

namespace {

constexpr UINT64 NanosecondsPerSecond = 1000000000;

}  // namespace

// The counter runs at CNTFRQ_EL0 (62.5 MHz on QEMU's virt machine, 16 ns a
// tick) in virtual time; its count is turned into nanoseconds in two parts,
// so that the product cannot overflow.
UINT64 Ticks() {
  UINT64 Count, Frequency;
  asm volatile("isb; mrs %0, cntvct_el0" : "=r"(Count));
  asm volatile("mrs %0, cntfrq_el0" : "=r"(Frequency));
  return Count / Frequency * NanosecondsPerSecond + Count % Frequency * NanosecondsPerSecond / Frequency;
}
