// SPDX-License-Identifier: BSD-2-Clause
#include "firmware/power_cut_consumer/cut_timer.h"

#include "firmware/test_consumer/console.h"

#pragma GCC poison std

// Switches output to the serial port first, so the marker goes there before halting.
VOID StopForCut(const CHAR16 *Marker) {
  SwitchToSerialPort();
  PrintText(Marker);
  EndLine();
  HaltProcessor();
}
