// SPDX-License-Identifier: BSD-2-Clause
#include "support/format_engine.h"

#include "support/status_text.h"

namespace {

// Receives the nested texts of %g, %t and the %r fall-back, and a number's digits.
constexpr UINTN ScratchLength = 38;
constexpr CHAR8 DigitTable[] = "0123456789ABCDEF";
constexpr UINT64 Saturated = ~UINT64(0);

UINT64 SaturatingAdd(UINT64 Value, UINT64 Addend) {
  return Value > Saturated - Addend ? Saturated : Value + Addend;
}

// Character Index of a text of 1-byte or 2-byte (little-endian) characters.
CHAR16 CharacterAt(const UINT8 *Text, UINTN Index, UINTN CharacterSize) {
  const UINT8 *At = Text + Index * CharacterSize;
  return CharacterSize == 2 ? static_cast<CHAR16>(At[0] | (At[1] << 8)) : At[0];
}

// Characters before the NUL, reading no further than Limit characters.
UINT64 CountCharacters(const UINT8 *Text, UINTN CharacterSize, UINT64 Limit) {
  UINT64 Count = 0;
  if (CharacterSize == 2) {
    while (Count < Limit && (Text[2 * Count] | Text[2 * Count + 1]) != 0) ++Count;
  } else {
    while (Count < Limit && Text[Count] != 0) ++Count;
  }
  return Count;
}

// A NUL-terminated text to emit, with characters of 1 byte (ASCII) or 2 (UCS-2).
struct Text {
  const UINT8 *Characters;
  UINTN CharacterSize;
};

Text AsciiText(const CHAR8 *Characters) { return {reinterpret_cast<const UINT8 *>(Characters), 1}; }
Text Ucs2Text(const CHAR16 *Characters) { return {reinterpret_cast<const UINT8 *>(Characters), 2}; }

template <typename Target>
const Target *PointerFrom(UINT64 Slot) {
  return reinterpret_cast<const Target *>(static_cast<uintptr_t>(Slot));
}

// Where the next character goes. Nothing but the terminator is ever stored at
// or past End, so the terminator always fits.
struct Output {
  UINT8 *Position;
  const UINT8 *End;
  UINTN CharacterSize;

  bool IsFull() const { return Position >= End; }
  // As FillCharacters with a count of 1, without the call: most of the output
  // goes through here.
  void Put(CHAR16 Character) {
    if (Position >= End) return;
    Position[0] = static_cast<UINT8>(Character);
    if (CharacterSize == 2) Position[1] = static_cast<UINT8>(Character >> 8);
    Position += CharacterSize;
  }
  // The room left is below MaxTextLength characters, so a larger count fills
  // it just the same; bounding it keeps a count of 2^63 or more from turning
  // negative.
  void Repeat(UINT64 Count, CHAR16 Character) {
    INTN Bounded = static_cast<INTN>(Count < MaxTextLength ? Count : MaxTextLength);
    Position = FillCharacters(Position, End, Bounded, Character, CharacterSize);
  }
  void Terminate() {
    Position[0] = 0;
    if (CharacterSize == 2) Position[1] = 0;
  }
};

struct FormatReader {
  const UINT8 *Characters;
  UINTN CharacterSize;
  UINTN Index;

  CHAR16 Current() const { return CharacterAt(Characters, Index, CharacterSize); }
  // Only called when the current character is not the NUL.
  CHAR16 Take() { return CharacterAt(Characters, Index++, CharacterSize); }
};

struct Directive {
  bool LeftJustify = false;
  bool Sign = false;
  bool Blank = false;
  bool Thousands = false;
  bool Long = false;
  bool ZeroFill = false;
  bool WidthGiven = false;
  bool PrecisionGiven = false;
  UINT64 Width = 0;
  UINT64 Precision = 1;
};

// Spaces that bring a field of FieldLength characters to the width, on the
// side away from the justification.
void PadToWidth(Output &Out, const Directive &Options, UINT64 FieldLength, bool AfterField) {
  if (Options.WidthGiven && Options.LeftJustify == AfterField && Options.Width > FieldLength) {
    Out.Repeat(Options.Width - FieldLength, ' ');
  }
}

// Precision is the least field length; a given precision also bounds how much
// of the text is shown.
void EmitText(Output &Out, const Directive &Options, Text Source, UINT64 Precision) {
  UINT64 Limit = Options.PrecisionGiven && Options.Precision < MaxTextLength ? Options.Precision : MaxTextLength;
  UINT64 Length = CountCharacters(Source.Characters, Source.CharacterSize, Limit);
  UINT64 Field = Precision > Length ? Precision : Length;
  PadToWidth(Out, Options, Field, false);
  Out.Repeat(Field - Length, ' ');
  for (UINT64 Index = 0; Index < Length && !Out.IsFull(); ++Index) {
    Out.Put(CharacterAt(Source.Characters, Index, Source.CharacterSize));
  }
  PadToWidth(Out, Options, Field, true);
}

// Writes the digits of Value behind a NUL at Scratch[0], least significant
// first, and returns their count. A zero value with precision 0 has none.
// The base is a constant in each loop so that the compiler replaces the
// division by a multiplication or a shift.
UINTN WriteDigits(CHAR8 *Scratch, UINT64 Value, bool Decimal, UINT64 Precision) {
  Scratch[0] = 0;
  if (Value == 0 && Precision == 0) return 0;
  UINTN Count = 0;
  if (Decimal) {
    do {
      Scratch[++Count] = DigitTable[Value % 10];
      Value /= 10;
    } while (Value != 0);
  } else {
    do {
      Scratch[++Count] = DigitTable[Value % 16];
      Value /= 16;
    } while (Value != 0);
  }
  return Count;
}

// d, u, x, X and p.
void EmitNumber(Output &Out, Directive Options, CHAR16 Conversion, UINT64 Slot, CHAR8 *Scratch) {
  bool Decimal = Conversion == 'd' || Conversion == 'u';
  UINT64 Value = Slot;
  if (Conversion == 'p') {
    Options.Sign = false;
    Options.Blank = false;
  } else if (!Options.Long) {
    Value = Conversion == 'd' ? static_cast<UINT64>(static_cast<INT64>(static_cast<INT32>(Slot)))
                              : static_cast<UINT32>(Slot);
  }
  if (Conversion == 'u') Options.Sign = false;
  if (Conversion == 'X' || Conversion == 'p') Options.ZeroFill = true;
  if (!Decimal) Options.Thousands = false;
  if (Options.Thousands) {
    Options.ZeroFill = false;
    Options.Precision = 1;
  }

  CHAR8 Prefix = Options.Sign ? '+' : Options.Blank ? ' ' : 0;
  if (Conversion == 'd' && static_cast<INT64>(Value) < 0) {
    Prefix = '-';
    Value = 0 - Value;  // the magnitude, also of the most negative value
  }

  UINTN Digits = WriteDigits(Scratch, Value, Decimal, Options.Precision);
  // With separators the precision is 1, so there is at least one digit.
  UINTN Separators = Options.Thousands ? (Digits - 1) / 3 : 0;
  UINT64 PrefixLength = Prefix != 0 ? 1 : 0;
  UINT64 Length = Digits + Separators + PrefixLength;
  bool FillToWidth = Options.WidthGiven && Options.ZeroFill && !Options.PrecisionGiven && !Options.LeftJustify;
  UINT64 Field = FillToWidth ? Options.Width : SaturatingAdd(Options.Precision, PrefixLength);
  if (Field < Length) Field = Length;

  PadToWidth(Out, Options, Field, false);
  if (Prefix != 0) Out.Put(Prefix);
  Out.Repeat(Field - Length, '0');
  for (UINTN Left = Digits; Left != 0 && !Out.IsFull(); --Left) {
    if (Separators != 0 && Left != Digits && Left % 3 == 0) Out.Put(',');
    Out.Put(Scratch[Left]);
  }
  PadToWidth(Out, Options, Field, true);
}

Text GuidText(const EFI_GUID *Guid, CHAR8 *Scratch) {
  if (Guid == nullptr) return AsciiText("<null guid>");
  FormatToBuffer(Scratch, ScratchLength, 0, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                 UINT64{Guid->Data1}, UINT64{Guid->Data2}, UINT64{Guid->Data3}, UINT64{Guid->Data4[0]},
                 UINT64{Guid->Data4[1]}, UINT64{Guid->Data4[2]}, UINT64{Guid->Data4[3]}, UINT64{Guid->Data4[4]},
                 UINT64{Guid->Data4[5]}, UINT64{Guid->Data4[6]}, UINT64{Guid->Data4[7]});
  return AsciiText(Scratch);
}

Text TimeText(const EFI_TIME *Time, CHAR8 *Scratch) {
  if (Time == nullptr) return AsciiText("<null time>");
  FormatToBuffer(Scratch, ScratchLength, 0, "%02d/%02d/%04d  %02d:%02d", UINT64{Time->Month}, UINT64{Time->Day},
                 UINT64{Time->Year}, UINT64{Time->Hour}, UINT64{Time->Minute});
  return AsciiText(Scratch);
}

Text StatusTextOrCode(EFI_STATUS Status, CHAR8 *Scratch) {
  const CHAR8 *Known = StatusText(Status);
  if (Known != nullptr) return AsciiText(Known);
  FormatToBuffer(Scratch, ScratchLength, 0, "%08X", Status);
  return AsciiText(Scratch);
}

// A plain character, or a conversion that prints one. A line feed or carriage
// return becomes a line end, taking the other half of a pair along.
void EmitCharacter(Output &Out, const Directive &Options, CHAR16 Character, FormatReader &Format) {
  if (Character == '\n' || Character == '\r') {
    bool Pair = Format.Current() == (Character == '\n' ? '\r' : '\n');
    if (Pair) Format.Take();
    EmitText(Out, Options, AsciiText(Pair || Character == '\n' ? "\r\n" : "\r"), Options.Precision);
    return;
  }
  const CHAR16 Single[] = {Character, 0};
  EmitText(Out, Options, Ucs2Text(Single), Options.Precision);
}

void EmitConversion(Output &Out, const Directive &Options, CHAR16 Conversion, FormatReader &Format,
                    VA_LIST &Arguments, CHAR8 *Scratch) {
  switch (Conversion) {
    case 'd':
    case 'u':
    case 'x':
    case 'X':
    case 'p':
      EmitNumber(Out, Options, Conversion, VA_ARG(Arguments, UINT64), Scratch);
      return;
    case 'c': {
      const CHAR16 Single[] = {static_cast<CHAR16>(VA_ARG(Arguments, UINT64)), 0};
      EmitText(Out, Options, Ucs2Text(Single), Options.Precision);
      return;
    }
    case 's':
    case 'S':
    case 'a': {
      const UINT8 *String = PointerFrom<UINT8>(VA_ARG(Arguments, UINT64));
      Text Source = String == nullptr ? AsciiText("<null string>") : Text{String, Conversion == 'a' ? 1u : 2u};
      EmitText(Out, Options, Source, Options.PrecisionGiven ? Options.Precision : 0);
      return;
    }
    case 'g':
      EmitText(Out, Options, GuidText(PointerFrom<EFI_GUID>(VA_ARG(Arguments, UINT64)), Scratch), Options.Precision);
      return;
    case 't':
      EmitText(Out, Options, TimeText(PointerFrom<EFI_TIME>(VA_ARG(Arguments, UINT64)), Scratch), Options.Precision);
      return;
    case 'r':
      EmitText(Out, Options, StatusTextOrCode(VA_ARG(Arguments, UINT64), Scratch), Options.Precision);
      return;
    default:
      EmitCharacter(Out, Options, Conversion, Format);
      return;
  }
}

bool IsDecimalDigit(CHAR16 Character) { return Character >= '0' && Character <= '9'; }

// The run of decimal digits that begins with First; saturates at 2^64-1.
UINT64 ReadDigitRun(CHAR16 First, FormatReader &Format) {
  UINT64 Value = First - '0';
  while (IsDecimalDigit(Format.Current())) {
    UINT64 Digit = Format.Take() - '0';
    Value = Value > (Saturated - Digit) / 10 ? Saturated : Value * 10 + Digit;
  }
  return Value;
}

// A number in a directive is its precision after a '.', else its width.
void SetWidthOrPrecision(Directive &Options, UINT64 Value) {
  if (Options.PrecisionGiven) {
    Options.Precision = Value;
  } else {
    Options.Width = Value;
    Options.WidthGiven = true;
  }
}

// Applies Character to the directive; false when it is the conversion.
bool ApplyModifier(Directive &Options, CHAR16 Character, FormatReader &Format, VA_LIST &Arguments) {
  switch (Character) {
    case '-': Options.LeftJustify = true; return true;
    case '+': Options.Sign = true; return true;
    case ' ': Options.Blank = true; return true;
    case ',': Options.Thousands = true; return true;
    case 'l':
    case 'L': Options.Long = true; return true;
    case '.': Options.PrecisionGiven = true; return true;
    case '*': SetWidthOrPrecision(Options, VA_ARG(Arguments, UINT64)); return true;
    default: break;
  }
  if (!IsDecimalDigit(Character)) return false;
  if (Character == '0' && !Options.PrecisionGiven) Options.ZeroFill = true;
  SetWidthOrPrecision(Options, ReadDigitRun(Character, Format));
  return true;
}

// Reads the directive after a '%' up to its conversion and emits it. A format
// that ends inside the directive leaves the reader on its NUL.
void EmitDirective(Output &Out, FormatReader &Format, VA_LIST &Arguments, CHAR8 *Scratch) {
  Directive Options;
  for (;;) {
    if (Format.Current() == 0) {
      EmitText(Out, Options, AsciiText(""), 0);
      return;
    }
    CHAR16 Character = Format.Take();
    if (!ApplyModifier(Options, Character, Format, Arguments)) {
      EmitConversion(Out, Options, Character, Format, Arguments, Scratch);
      return;
    }
  }
}

template <UINTN FormatSize, UINTN OutputSize>
void CopyPlainRunOfSizes(Output &Out, FormatReader &Format) {
  const UINT8 *From = Format.Characters + Format.Index * FormatSize;
  const UINT8 *Start = From;
  UINT8 *To = Out.Position;
  while (To < Out.End) {
    CHAR16 Character = FormatSize == 2 ? static_cast<CHAR16>(From[0] | (From[1] << 8)) : From[0];
    if (Character == 0 || Character == '%' || Character == '\n' || Character == '\r') break;
    To[0] = static_cast<UINT8>(Character);
    if (OutputSize == 2) To[1] = static_cast<UINT8>(Character >> 8);
    To += OutputSize;
    From += FormatSize;
  }
  Out.Position = To;
  Format.Index += static_cast<UINTN>(From - Start) / FormatSize;
}

// Stores the plain characters from the reader on up to the next directive,
// line end or NUL, or until the output is full: under the reset state each is
// a field of one character without padding, stored as it is. One loop for
// each pair of character sizes keeps the sizes out of the loop.
void CopyPlainRun(Output &Out, FormatReader &Format) {
  if (Format.CharacterSize == 2) {
    if (Out.CharacterSize == 2) return CopyPlainRunOfSizes<2, 2>(Out, Format);
    return CopyPlainRunOfSizes<2, 1>(Out, Format);
  }
  if (Out.CharacterSize == 2) return CopyPlainRunOfSizes<1, 2>(Out, Format);
  CopyPlainRunOfSizes<1, 1>(Out, Format);
}

}  // namespace

UINTN FormatEngine(VOID *Buffer, UINTN BufferSize, UINT32 Flags, const VOID *Format, VA_LIST Arguments) {
  if (Buffer == nullptr || Format == nullptr || BufferSize == 0 || BufferSize > MaxTextLength) return 0;
  FormatReader Reader{static_cast<const UINT8 *>(Format), (Flags & FormatFlagUcs2Format) != 0 ? 2u : 1u, 0};
  if (CountCharacters(Reader.Characters, Reader.CharacterSize, MaxTextLength + 1) > MaxTextLength) return 0;

  UINT8 *Start = static_cast<UINT8 *>(Buffer);
  UINTN OutputSize = (Flags & FormatFlagUcs2Output) != 0 ? 2 : 1;
  Output Out{Start, Start + (BufferSize - 1) * OutputSize, OutputSize};
  CHAR8 Scratch[ScratchLength];
  for (;;) {
    CopyPlainRun(Out, Reader);
    if (Reader.Current() == 0 || Out.IsFull()) break;
    CHAR16 Character = Reader.Take();
    if (Character == '%') {
      EmitDirective(Out, Reader, Arguments, Scratch);
    } else {
      EmitCharacter(Out, Directive{}, Character, Reader);
    }
  }
  Out.Terminate();
  return static_cast<UINTN>(Out.Position - Start) / OutputSize;
}

UINTN EFIAPI FormatToBuffer(VOID *Buffer, UINTN BufferSize, UINT32 Flags, const VOID *Format, ...) {
  VA_LIST Arguments;
  VA_START(Arguments, Format);
  UINTN Count = FormatEngine(Buffer, BufferSize, Flags, Format, Arguments);
  VA_END(Arguments);
  return Count;
}

UINTN EFIAPI FormatUcs2ToBuffer(CHAR16 *Buffer, UINTN BufferSizeInBytes, const CHAR16 *Format, ...) {
  VA_LIST Arguments;
  VA_START(Arguments, Format);
  UINTN Count = FormatEngine(Buffer, BufferSizeInBytes / 2, FormatFlagUcs2Output | FormatFlagUcs2Format, Format,
                             Arguments);
  VA_END(Arguments);
  return Count;
}

UINT8 *FillCharacters(UINT8 *Position, const UINT8 *End, INTN Count, CHAR16 Character, UINTN CharacterSize) {
  for (; Count > 0 && Position < End; --Count) {
    Position[0] = static_cast<UINT8>(Character);
    if (CharacterSize == 2) Position[1] = static_cast<UINT8>(Character >> 8);
    Position += CharacterSize;
  }
  return Position;
}
