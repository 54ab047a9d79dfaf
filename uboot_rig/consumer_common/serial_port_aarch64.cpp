// SPDX-License-Identifier: BSD-2-Clause
#include "uboot_rig/consumer_common/serial_port.h"

#pragma GCC poison std

namespace {

// The PL011 UART of QEMU's virt machine, which U-Boot identity-maps as
// device memory and keeps mapped after ExitBootServices.
constexpr UINT64 UartBase = 0x09000000;
constexpr UINT64 UartData = UartBase + 0x00;
constexpr UINT64 UartFlags = UartBase + 0x18;
constexpr UINT32 TransmitFifoFull = 1u << 5;

// PSCI SYSTEM_RESET; the virt machine without EL2 and EL3 takes PSCI calls
// through HVC.
constexpr UINT64 PsciSystemReset = 0x84000009;

volatile UINT32 &Register(UINT64 Address) { return *reinterpret_cast<volatile UINT32 *>(Address); }

}  // namespace

VOID WriteSerialByte(UINT8 Byte) {
  while ((Register(UartFlags) & TransmitFifoFull) != 0) {
  }
  Register(UartData) = Byte;
}

VOID ResetDirectly() {
  register UINT64 Function asm("x0") = PsciSystemReset;
  asm volatile("hvc #0" : "+r"(Function) : : "x1", "x2", "x3", "memory");
  for (;;) asm volatile("wfi");
}
