// SPDX-License-Identifier: BSD-2-Clause
// The cut timer of AArch64: the virtual timer of the architected timer, whose
// counter runs at CNTFRQ_EL0 in the virtual time of -icount, with its
// interrupt taken through the GICv2 of QEMU's virt machine (U-Boot maps the
// GIC as device memory and uses no interrupts itself). While the timer is
// armed the consumer's own exception vectors are in place.
#include "uboot_rig/power_cut_consumer/cut_timer.h"

#pragma GCC poison std

namespace {

constexpr UINT64 DistributorBase = 0x08000000;
constexpr UINT64 CpuInterfaceBase = 0x08010000;

// Distributor registers, as offsets from its base.
constexpr UINTN DistributorControl = 0x000;
constexpr UINTN SetEnable = 0x100;    // the private interrupts' word: INTIDs 0 to 31
constexpr UINTN ClearEnable = 0x180;
constexpr UINTN Priorities = 0x400;  // one byte per INTID

// CPU interface registers.
constexpr UINTN InterfaceControl = 0x000;
constexpr UINTN PriorityMask = 0x004;
constexpr UINTN Acknowledge = 0x00C;

// The virtual timer's private interrupt on the virt machine: PPI 11.
constexpr UINT32 VirtualTimerInterrupt = 27;
constexpr UINT32 InterruptIdMask = 0x3FF;
constexpr UINT32 Enabled = 1;
constexpr UINT32 EveryPriority = 0xFF;
constexpr UINT8 HighestPriority = 0;
constexpr UINT64 TimerEnabled = 1;  // CNTV_CTL_EL0.ENABLE, with IMASK clear

struct FirmwareInterrupts {
  UINT64 Vectors;
  UINT64 InterruptMasks;  // DAIF
  UINT32 DistributorControl;
  UINT32 InterfaceControl;
  UINT32 PriorityMask;
  UINT8 TimerPriority;
  bool TimerInterruptEnabled;
};
FirmwareInterrupts Saved;
UINT64 StartCount;

volatile UINT32 &Distributor(UINTN Offset) { return *reinterpret_cast<volatile UINT32 *>(DistributorBase + Offset); }
volatile UINT8 &TimerPriority() {
  return *reinterpret_cast<volatile UINT8 *>(DistributorBase + Priorities + VirtualTimerInterrupt);
}
volatile UINT32 &CpuInterface(UINTN Offset) {
  return *reinterpret_cast<volatile UINT32 *>(CpuInterfaceBase + Offset);
}

UINT64 ReadCounter() {
  UINT64 Count;
  asm volatile("isb; mrs %0, cntvct_el0" : "=r"(Count));
  return Count;
}

VOID SetTimerControl(UINT64 Control) { asm volatile("msr cntv_ctl_el0, %0; isb" : : "r"(Control)); }

}  // namespace

// Sixteen entries of 128 bytes, 2 KiB aligned: an interrupt request from the
// current level (on either stack) goes to StopAtInterrupt, everything else
// to StopAtException. Neither returns, so no registers are kept.
extern "C" VOID CutVectors();
asm(R"(
    .text
    .p2align 11
    .globl CutVectors
CutVectors:
    .irp entry, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
    .p2align 7
    .if \entry == 1 || \entry == 5
    b StopAtInterrupt
    .else
    b StopAtException
    .endif
    .endr
)");

extern "C" [[noreturn]] VOID StopAtInterrupt() {
  UINT32 Interrupt = CpuInterface(Acknowledge) & InterruptIdMask;
  StopForCut(Interrupt == VirtualTimerInterrupt ? u"CUT timer" : u"CUT other interrupt");
}

extern "C" [[noreturn]] VOID StopAtException() { StopForCut(u"CUT exception"); }

VOID ArmCutTimer(UINT32 Ticks) {
  asm volatile("mrs %0, daif; msr daifset, #2" : "=r"(Saved.InterruptMasks));
  asm volatile("mrs %0, vbar_el1" : "=r"(Saved.Vectors));
  asm volatile("msr vbar_el1, %0; isb" : : "r"(reinterpret_cast<UINT64>(CutVectors)));

  Saved.DistributorControl = Distributor(DistributorControl);
  Saved.InterfaceControl = CpuInterface(InterfaceControl);
  Saved.PriorityMask = CpuInterface(PriorityMask);
  Saved.TimerPriority = TimerPriority();
  Saved.TimerInterruptEnabled = (Distributor(SetEnable) & (1u << VirtualTimerInterrupt)) != 0;
  TimerPriority() = HighestPriority;
  Distributor(SetEnable) = 1u << VirtualTimerInterrupt;
  Distributor(DistributorControl) = Enabled;
  CpuInterface(PriorityMask) = EveryPriority;
  CpuInterface(InterfaceControl) = Enabled;

  SetTimerControl(0);
  StartCount = ReadCounter();
  if (Ticks != 0) {
    asm volatile("msr cntv_cval_el0, %0" : : "r"(StartCount + Ticks));
    SetTimerControl(TimerEnabled);
  }
  asm volatile("msr daifclr, #2");
}

UINT32 DisarmCutTimer() {
  asm volatile("msr daifset, #2");
  UINT64 Counted = ReadCounter() - StartCount;
  SetTimerControl(0);
  if (!Saved.TimerInterruptEnabled) Distributor(ClearEnable) = 1u << VirtualTimerInterrupt;
  TimerPriority() = Saved.TimerPriority;
  CpuInterface(InterfaceControl) = Saved.InterfaceControl;
  CpuInterface(PriorityMask) = Saved.PriorityMask;
  Distributor(DistributorControl) = Saved.DistributorControl;
  asm volatile("msr vbar_el1, %0; isb" : : "r"(Saved.Vectors));
  asm volatile("msr daif, %0" : : "r"(Saved.InterruptMasks));
  return static_cast<UINT32>(Counted);
}

VOID HaltProcessor() {
  asm volatile("msr daifset, #15");
  SetTimerControl(0);
  for (;;) asm volatile("wfi");
}
