/*
 * Formats text and numbers for one shared console pointer; all output ends in PrintText, so
 * AttachConsole must run first.
 */
#include "firmware/test_consumer/console.h"

#pragma GCC poison std

namespace {

EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *Console;

constexpr UINTN MaxDigits = 20;  // the decimal digits of the largest UINT64

VOID PrintDigits(UINT64 Value, UINT64 Base) {
  CHAR16 Digits[MaxDigits + 1];
  UINTN Start = MaxDigits;
  Digits[MaxDigits] = 0;
  // Digits fill the buffer backwards from the terminator, lowest first. The body runs once even
  // for 0, printing "0"; 26 in base 16 stores A, then 1.
  do {
    UINT64 Digit = Value % Base;
    Digits[--Start] = static_cast<CHAR16>(Digit < 10 ? u'0' + Digit : u'A' + Digit - 10);
    Value /= Base;
  } while (Value != 0);
  PrintText(&Digits[Start]);
}

}  // namespace

VOID AttachConsole(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *ConOut) { Console = ConOut; }

VOID PrintText(const CHAR16 *Text) { Console->OutputString(Console, const_cast<CHAR16 *>(Text)); }

VOID PrintDecimal(UINT64 Value) { PrintDigits(Value, 10); }

VOID PrintHex(UINT64 Value) {
  PrintText(u"0x");
  PrintDigits(Value, 16);
}

VOID EndLine() { PrintText(u"\r\n"); }
