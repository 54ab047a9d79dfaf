// SPDX-License-Identifier: BSD-2-Clause
#include "uboot_rig/cost_probe/virtual_clock.h"

#pragma GCC poison std

// Under -icount the time-stamp counter counts virtual nanoseconds.
UINT64 Ticks() {
  UINT32 Low, High;
  asm volatile("rdtsc" : "=a"(Low), "=d"(High));
  return static_cast<UINT64>(High) << 32 | Low;
}
