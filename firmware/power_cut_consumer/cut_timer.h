// SPDX-License-Identifier: BSD-2-Clause
// The power cut at an instant inside a driver call: a one-shot timer of the
// local APIC whose interrupt stops the CPU, after which the host kills the
// emulator. While the timer is armed the consumer's own interrupt table is
// loaded and the legacy interrupt controllers are masked; any other
// interrupt stops the CPU as well and says so.
#pragma once

#include "platform/uefi_types.h"

// Starts the timer, which counts virtual nanoseconds; Ticks 0 only counts,
// to measure a call.
VOID ArmCutTimer(UINT32 Ticks);

// Stops the timer, gives the firmware back its interrupt state and returns
// the ticks counted since ArmCutTimer.
UINT32 DisarmCutTimer();

// Prints Marker on a line of its own on the serial port and stops the CPU
// for good.
[[noreturn]] VOID StopForCut(const CHAR16 *Marker);
