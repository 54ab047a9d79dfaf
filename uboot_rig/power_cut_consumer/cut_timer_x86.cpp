// SPDX-License-Identifier: BSD-2-Clause
// The cut timer of x86-64: a one-shot local APIC timer, counting the
// virtual nanoseconds of -icount, with the legacy interrupt controllers
// masked while it is armed.
#include "uboot_rig/power_cut_consumer/cut_timer.h"

#pragma GCC poison std

namespace {

// Cuts a driver call short by letting a local APIC timer interrupt land in handlers that print a
// marker and halt. ArmCutTimer saves the firmware's interrupt state in Saved, installs CutTable
// and starts the count; DisarmCutTimer reads the count and puts the saved state back. Both share
// Saved and StartCount, so each arming must be followed by its disarming before the next one.
constexpr UINT32 ApicBaseMsr = 0x1B;
constexpr UINT64 ApicBaseAddress = 0xFFFFFF000ULL;

// Local APIC registers, as offsets from its base.
constexpr UINTN SpuriousVectorRegister = 0xF0;
constexpr UINTN TimerVectorRegister = 0x320;
constexpr UINTN InitialCountRegister = 0x380;
constexpr UINTN CurrentCountRegister = 0x390;
constexpr UINTN DivideRegister = 0x3E0;

constexpr UINT32 ApicSoftwareEnabled = 1u << 8;
constexpr UINT32 SpuriousVector = 0xFF;
constexpr UINT32 VectorMasked = 1u << 16;  // one-shot mode is 0 in bits 17-18
constexpr UINT32 DivideByOne = 0xB;
constexpr UINT32 CountingOnly = 0xFFFFFFFF;
constexpr UINT8 CutVector = 0x40;

constexpr UINT16 MasterPicData = 0x21;
constexpr UINT16 SlavePicData = 0xA1;
constexpr UINT64 InterruptFlag = 1u << 9;

struct InterruptGate {
  UINT16 OffsetLow;
  UINT16 Selector;
  UINT8 StackTable;
  UINT8 Attributes;
  UINT16 OffsetMiddle;
  UINT32 OffsetHigh;
  UINT32 Reserved;
};
static_assert(sizeof(InterruptGate) == 16, "InterruptGate");
static_assert(offsetof(InterruptGate, Attributes) == 5, "InterruptGate");
static_assert(offsetof(InterruptGate, OffsetHigh) == 8, "InterruptGate");

constexpr UINT8 PresentInterruptGate = 0x8E;  // present, ring 0, 64-bit interrupt gate

struct __attribute__((packed)) TableRegister {
  UINT16 Limit;
  UINT64 Base;
};
static_assert(sizeof(TableRegister) == 10, "TableRegister");

alignas(16) InterruptGate CutTable[256];

// What ArmCutTimer changes, to be put back.
struct FirmwareInterrupts {
  TableRegister Table;
  UINT64 Flags;
  UINT32 SpuriousVector;
  UINT32 TimerVector;
  UINT8 MasterMask;
  UINT8 SlaveMask;
};
FirmwareInterrupts Saved;
UINT32 StartCount;

UINT64 ReadMsr(UINT32 Msr) {
  UINT32 Low, High;
  asm volatile("rdmsr" : "=a"(Low), "=d"(High) : "c"(Msr));
  return static_cast<UINT64>(High) << 32 | Low;
}

// The mask drops the flag bits below the page address: an MSR value of 0xFEE00900 gives base
// 0xFEE00000, and the initial count register is then at 0xFEE00380.
volatile UINT32 &ApicRegister(UINTN Offset) {
  return *reinterpret_cast<volatile UINT32 *>((ReadMsr(ApicBaseMsr) & ApicBaseAddress) + Offset);
}

UINT8 ReadPort(UINT16 Port) {
  UINT8 Value;
  asm volatile("inb %1, %0" : "=a"(Value) : "Nd"(Port));
  return Value;
}

VOID WritePort(UINT16 Port, UINT8 Value) { asm volatile("outb %0, %1" : : "a"(Value), "Nd"(Port)); }

UINT64 ReadFlags() {
  UINT64 Flags;
  asm volatile("pushfq; popq %0" : "=r"(Flags));
  return Flags;
}

UINT16 CodeSelector() {
  UINT16 Selector;
  asm volatile("movw %%cs, %0" : "=r"(Selector));
  return Selector;
}

VOID SetGate(InterruptGate &Gate, VOID (*Handler)(), UINT16 Selector) {
  UINT64 Address = reinterpret_cast<UINT64>(Handler);
  // The gate holds the address in three pieces: 0x123456789ABC is stored as 0x9ABC, 0x5678 and
  // 0x1234.
  Gate = {static_cast<UINT16>(Address), Selector, 0, PresentInterruptGate, static_cast<UINT16>(Address >> 16),
          static_cast<UINT32>(Address >> 32), 0};
}

}  // namespace

// Entered through the interrupt table with interrupts off; they align the
// stack for a call and never return.
extern "C" VOID CutTimerExpired();
extern "C" VOID OtherInterruptArrived();
// The 32 bytes are the home space that an EFIAPI callee may write to. The old stack pointer can be
// lost, since neither handler returns.
asm(R"(
    .text
    .p2align 4
    .globl CutTimerExpired
CutTimerExpired:
    andq $-16, %rsp
    subq $32, %rsp
    callq StopAtTimer
    .p2align 4
    .globl OtherInterruptArrived
OtherInterruptArrived:
    andq $-16, %rsp
    subq $32, %rsp
    callq StopAtOtherInterrupt
)");

extern "C" [[noreturn]] VOID EFIAPI StopAtTimer() { StopForCut(u"CUT timer"); }
extern "C" [[noreturn]] VOID EFIAPI StopAtOtherInterrupt() { StopForCut(u"CUT other interrupt"); }

VOID ArmCutTimer(UINT32 Ticks) {
  // Read before cli, which would otherwise make the interrupt flag look clear in the saved copy.
  Saved.Flags = ReadFlags();
  asm volatile("cli");
  UINT16 Selector = CodeSelector();
  // This covers the processor's exception vectors too, so a fault while armed also ends in the
  // "other interrupt" marker.
  for (InterruptGate &Gate : CutTable) SetGate(Gate, OtherInterruptArrived, Selector);
  SetGate(CutTable[CutVector], CutTimerExpired, Selector);
  TableRegister Table = {sizeof(CutTable) - 1, reinterpret_cast<UINT64>(CutTable)};
  // The firmware's table must be stored before lidt replaces it.
  asm volatile("sidt %0" : "=m"(Saved.Table));
  asm volatile("lidt %0" : : "m"(Table));

  Saved.MasterMask = ReadPort(MasterPicData);
  Saved.SlaveMask = ReadPort(SlavePicData);
  WritePort(MasterPicData, 0xFF);
  WritePort(SlavePicData, 0xFF);

  Saved.SpuriousVector = ApicRegister(SpuriousVectorRegister);
  Saved.TimerVector = ApicRegister(TimerVectorRegister);
  // The APIC is enabled before the timer vector is written, because a software-disabled APIC keeps
  // its vector entries masked.
  ApicRegister(SpuriousVectorRegister) = (Saved.SpuriousVector & ~0xFFu) | ApicSoftwareEnabled | SpuriousVector;
  ApicRegister(DivideRegister) = DivideByOne;
  ApicRegister(TimerVectorRegister) = CutVector | (Ticks == 0 ? VectorMasked : 0);
  StartCount = Ticks == 0 ? CountingOnly : Ticks;
  // Writing the initial count starts the timer, so the divider and vector must be set by now.
  ApicRegister(InitialCountRegister) = StartCount;
  asm volatile("sti");
}

UINT32 DisarmCutTimer() {
  asm volatile("cli");
  // Read before the next line, which stops the timer and clears its count.
  UINT32 Left = ApicRegister(CurrentCountRegister);
  ApicRegister(InitialCountRegister) = 0;
  ApicRegister(TimerVectorRegister) = Saved.TimerVector;
  ApicRegister(SpuriousVectorRegister) = Saved.SpuriousVector;
  WritePort(MasterPicData, Saved.MasterMask);
  WritePort(SlavePicData, Saved.SlaveMask);
  asm volatile("lidt %0" : : "m"(Saved.Table));
  // Interrupts come back on only if they were on at arming, and only after the firmware's table is
  // back in place.
  if ((Saved.Flags & InterruptFlag) != 0) asm volatile("sti");
  // When only measuring, the count starts at 0xFFFFFFFF, so a remainder of 0xFFFFFC17 means 1000
  // ticks.
  return StartCount - Left;
}

VOID HaltProcessor() {
  // A non-maskable interrupt can still end hlt, hence the loop.
  for (;;) asm volatile("cli; hlt");
}
