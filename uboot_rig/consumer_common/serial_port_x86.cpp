// SPDX-License-Identifier: BSD-2-Clause
#include "uboot_rig/consumer_common/serial_port.h"

#pragma GCC poison std

namespace {

constexpr UINT16 SerialData = 0x3F8;
constexpr UINT16 SerialLineStatus = SerialData + 5;
constexpr UINT8 TransmitterEmpty = 0x20;
constexpr UINT16 ResetControl = 0xCF9;
constexpr UINT8 HardResetNow = 0x06;  // full reset, issued at once

UINT8 ReadPort(UINT16 Port) {
  UINT8 Value;
  asm volatile("inb %1, %0" : "=a"(Value) : "Nd"(Port));
  return Value;
}

VOID WritePort(UINT16 Port, UINT8 Value) { asm volatile("outb %0, %1" : : "a"(Value), "Nd"(Port)); }

}  // namespace

VOID WriteSerialByte(UINT8 Byte) {
  while ((ReadPort(SerialLineStatus) & TransmitterEmpty) == 0) {
  }
  WritePort(SerialData, Byte);
}

// Through the chipset's reset control register (I/O port 0xCF9).
VOID ResetDirectly() {
  WritePort(ResetControl, HardResetNow);
  for (;;) asm volatile("hlt");
}
