// SPDX-License-Identifier: BSD-2-Clause
#include "uboot_rig/power_cut_consumer/cut_timer.h"

#include "uboot_rig/consumer_common/console.h"

#pragma GCC poison std

// The marker must be out before the halt, since nothing runs after it.
VOID StopForCut(const CHAR16 *Marker) {
  SwitchToSerialPort();
  PrintText(Marker);
  EndLine();
  HaltProcessor();
}
