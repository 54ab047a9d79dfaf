// SPDX-License-Identifier: BSD-2-Clause
#include "uboot_rig/consumer_common/console.h"

#include "uboot_rig/consumer_common/serial_port.h"

#pragma GCC poison std

namespace {

EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *Console;  // null once output goes to the serial port

constexpr UINTN MaxDigits = 20;  // the decimal digits of the largest UINT64
constexpr UINTN BytesPerLine = 16;

CHAR16 DigitText(UINT64 Digit) { return static_cast<CHAR16>(Digit < 10 ? u'0' + Digit : u'A' + Digit - 10); }

VOID PrintDigits(UINT64 Value, UINT64 Base, UINTN MinimumDigits) {
  CHAR16 Digits[MaxDigits + 1];
  UINTN Start = MaxDigits;
  Digits[MaxDigits] = 0;
  do {
    Digits[--Start] = DigitText(Value % Base);
    Value /= Base;
  } while (Value != 0 || MaxDigits - Start < MinimumDigits);
  PrintText(&Digits[Start]);
}

}  // namespace

VOID AttachConsole(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *ConOut) { Console = ConOut; }

VOID SwitchToSerialPort() { Console = nullptr; }

VOID PrintText(const CHAR16 *Text) {
  if (Console != nullptr) {
    Console->OutputString(Console, const_cast<CHAR16 *>(Text));
    return;
  }
  for (; *Text != 0; ++Text) WriteSerialByte(static_cast<UINT8>(*Text));
}

VOID PrintAscii(const CHAR8 *Text) {
  CHAR16 Character[2] = {0, 0};
  for (; *Text != 0; ++Text) {
    Character[0] = static_cast<CHAR16>(static_cast<UINT8>(*Text));
    PrintText(Character);
  }
}

VOID PrintDecimal(UINT64 Value) { PrintDigits(Value, 10, 1); }

VOID PrintHex(UINT64 Value) {
  PrintText(u"0x");
  PrintDigits(Value, 16, 1);
}

VOID PrintHexBytes(const CHAR16 *Lead, const UINT8 *Bytes, UINTN Size) {
  for (UINTN Index = 0; Index < Size; ++Index) {
    if (Index % BytesPerLine == 0) PrintText(Lead);
    PrintDigits(Bytes[Index], 16, 2);
    if (Index % BytesPerLine == BytesPerLine - 1 || Index + 1 == Size) {
      EndLine();
    } else {
      PrintText(u" ");
    }
  }
}

VOID EndLine() { PrintText(u"\r\n"); }
