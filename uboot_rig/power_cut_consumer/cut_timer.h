// SPDX-License-Identifier: BSD-2-Clause
// The power cut at an instant inside a driver call: a one-shot timer whose
// interrupt stops the CPU, after which the host kills the emulator. One unit
// per processor: the local APIC timer on x86-64 (cut_timer_x86.cpp), the
// architected timer's virtual timer through the GIC of QEMU's virt machine
// on AArch64 (cut_timer_aarch64.cpp). While the timer is armed the consumer's
// own interrupt or exception table is in place; any other interrupt, and on
// AArch64 any exception, stops the CPU as well and says so.
#pragma once

#include "platform/uefi_types.h"

// Starts the timer, which counts in the virtual time of -icount (nanoseconds
// on x86-64, the counter's ticks of CNTFRQ_EL0 on AArch64); Ticks 0 only
// counts, to measure a call.
VOID ArmCutTimer(UINT32 Ticks);

// Stops the timer, gives the firmware back its interrupt state and returns
// the ticks counted since ArmCutTimer.
UINT32 DisarmCutTimer();

// Prints Marker on a line of its own on the serial port and stops the CPU
// for good.
[[noreturn]] VOID StopForCut(const CHAR16 *Marker);

// Stops the CPU for good with its interrupts masked (the processor's unit).
[[noreturn]] VOID HaltProcessor();
