// SPDX-License-Identifier: BSD-2-Clause
#include "support/text_readers.h"

#include "support/memory.h"
#include "support/unaligned.h"

namespace {

constexpr UINT64 AllOnes = 0xFFFFFFFFFFFFFFFFULL;

// Digit counts of the five hyphen-separated groups of a GUID text.
constexpr UINTN GuidGroupDigits[] = {8, 4, 4, 4, 12};
constexpr UINTN GuidGroupCount = sizeof(GuidGroupDigits) / sizeof(GuidGroupDigits[0]);

constexpr UINTN Ipv6AddressSize = 16;
constexpr UINT64 Ipv4ByteLimit = 255;
constexpr UINT64 Ipv4PrefixLimit = 32;
constexpr UINT64 Ipv6PrefixLimit = 128;
constexpr INTN Ipv6GroupMaxCharacters = 4;

bool IsBlank(CHAR16 Character) { return Character == u' ' || Character == u'\t'; }

bool IsDecimalDigit(CHAR16 Character) { return Character >= u'0' && Character <= u'9'; }

// Digit values of the ASCII characters: 0..15 for the hexadecimal digits of
// either case, NotADigit for every other character.
constexpr UINT8 NotADigit = 0xFF;
constexpr UINTN AsciiCount = 128;

struct DigitValueTable {
  UINT8 Of[AsciiCount];
};

constexpr DigitValueTable MakeDigitValueTable() {
  DigitValueTable Table{};
  for (UINTN Character = 0; Character < AsciiCount; ++Character) Table.Of[Character] = NotADigit;
  for (UINTN Value = 0; Value < 10; ++Value) Table.Of['0' + Value] = static_cast<UINT8>(Value);
  for (UINTN Value = 10; Value < 16; ++Value) {
    Table.Of['A' + Value - 10] = static_cast<UINT8>(Value);
    Table.Of['a' + Value - 10] = static_cast<UINT8>(Value);
  }
  return Table;
}

constexpr DigitValueTable DigitValues = MakeDigitValueTable();

// The value of a digit of any base up to 16; NotADigit for other characters.
// Characters beyond ASCII look up the NUL's entry, which spares a branch.
UINTN DigitValue(CHAR16 Character) { return DigitValues.Of[Character < AsciiCount ? Character : 0]; }

bool IsHexDigit(CHAR16 Character) { return DigitValue(Character) < 16; }

// Whether a text is longer than MaxTextLength, given that its characters from
// Start up to Reached (at most its NUL) have been read already: only the rest
// is measured, and no further than one character past the limit. Readers read
// first and measure afterwards, so that a text is walked once.
bool IsOverLong(const CHAR16 *Start, const CHAR16 *Reached) {
  UINT64 Read = static_cast<UINT64>(Reached - Start);
  return Read > MaxTextLength || BoundedTextLength(Reached, MaxTextLength + 1 - Read) > MaxTextLength - Read;
}

const CHAR16 *SkipBlanks(const CHAR16 *Position) {
  while (IsBlank(*Position)) ++Position;
  return Position;
}

const CHAR16 *SkipZeros(const CHAR16 *Position) {
  while (*Position == u'0') ++Position;
  return Position;
}

// Accumulates the digits of Base (10 or 16) that start at Position. On
// overflow the value is all ones and *End is the digit that overflowed.
template <UINT64 Base>
EFI_STATUS ReadDigits(const CHAR16 *Position, const CHAR16 **End, UINT64 *Value) {
  // Result * Base + Digit overflows exactly when Result > (AllOnes - Digit) /
  // Base, that is when Result is above AllOnes / Base, or equal to it with
  // Digit above AllOnes % Base; the constants spare a division per digit.
  constexpr UINT64 Limit = AllOnes / Base;
  UINT64 Result = 0;
  for (UINTN Digit; (Digit = DigitValue(*Position)) < Base; ++Position) {
    if (Result >= Limit && (Result > Limit || Digit > AllOnes % Base)) {
      *Value = AllOnes;
      *End = Position;
      return EFI_UNSUPPORTED;
    }
    Result = Result * Base + Digit;
  }
  *Value = Result;
  *End = Position;
  return EFI_SUCCESS;
}

// ScanDecimal without its argument and length checks; *End is always written,
// and no further than the NUL.
EFI_STATUS ReadDecimal(const CHAR16 *Text, const CHAR16 **End, UINT64 *Value) {
  return ReadDigits<10>(SkipZeros(SkipBlanks(Text)), End, Value);
}

// ScanHex without its argument and length checks; *End is always written.
EFI_STATUS ReadHex(const CHAR16 *Text, const CHAR16 **End, UINT64 *Value) {
  const CHAR16 *Position = SkipBlanks(Text);
  bool StartsWithZero = *Position == u'0';
  Position = SkipZeros(Position);
  if (*Position == u'x' || *Position == u'X') {
    // Only a 0 introduces the letter; a text that begins with it holds no number.
    if (!StartsWithZero) {
      *Value = 0;
      *End = Text;
      return EFI_SUCCESS;
    }
    ++Position;
  }
  return ReadDigits<16>(Position, End, Value);
}

// Stores what a scanner read unless the text proves over-long.
EFI_STATUS FinishScan(const CHAR16 *Text, const CHAR16 *Stop, EFI_STATUS Status, UINT64 Read, const CHAR16 **End,
                      UINT64 *Value) {
  if (IsOverLong(Text, Stop)) return EFI_INVALID_PARAMETER;
  *Value = Read;
  if (End != nullptr) *End = Stop;
  return Status;
}

// Reads the decimal number at *Position, which starts with a digit, and
// fails once it exceeds Limit. Leading zeros are read as ScanDecimal reads
// them; a number it would refuse as too large for 64 bits exceeds Limit first.
EFI_STATUS ReadBoundedDecimal(const CHAR16 **Position, UINT64 Limit, UINT64 *Value) {
  UINT64 Result = 0;
  for (; IsDecimalDigit(**Position); ++*Position) {
    Result = Result * 10 + (**Position - u'0');
    if (Result > Limit) return EFI_UNSUPPORTED;
  }
  *Value = Result;
  return EFI_SUCCESS;
}

// Four numbers with points between them and any number of /prefix parts; a
// '/' without a digit ends the reading. *Position ends at the last character
// read, never past the NUL, also on failure.
EFI_STATUS ReadIpv4Address(const CHAR16 **Position, UINT8 *Bytes) {
  for (UINTN Index = 0; Index < 4; ++Index) {
    if (Index != 0) {
      if (**Position != u'.') return EFI_UNSUPPORTED;
      ++*Position;
    }
    if (!IsDecimalDigit(**Position)) return EFI_UNSUPPORTED;
    UINT64 Value;
    if (ReadBoundedDecimal(Position, Ipv4ByteLimit, &Value) != EFI_SUCCESS) return EFI_UNSUPPORTED;
    Bytes[Index] = static_cast<UINT8>(Value);
  }
  while ((*Position)[0] == u'/' && IsDecimalDigit((*Position)[1])) {
    ++*Position;
    UINT64 Prefix;
    if (ReadBoundedDecimal(Position, Ipv4PrefixLimit, &Prefix) != EFI_SUCCESS) return EFI_UNSUPPORTED;
  }
  return EFI_SUCCESS;
}

// An IPv6 address as one big-endian number: its first group in the top 16 bits.
typedef unsigned __int128 Ipv6Number;

constexpr UINTN Ipv6GroupCount = Ipv6AddressSize / 2;
constexpr UINTN NoDoubleColon = Ipv6GroupCount + 1;

// The state of an IPv6 reading. FirstNumber is the first group or prefix
// length read (null until one is reached): the text's length counts from
// there, as a number scan would count it. Groups holds every group read, the
// last in the low 16 bits.
struct Ipv6Reading {
  const CHAR16 *Position;  // the last character read, never past the NUL
  const CHAR16 *FirstNumber;
  UINTN Count;          // groups read
  UINTN DoubleColonAt;  // groups read before the double colon, or NoDoubleColon
  Ipv6Number Groups;
};

void NoteNumber(Ipv6Reading &Reading, const CHAR16 *Start) {
  if (Reading.FirstNumber == nullptr) Reading.FirstNumber = Start;
}

// Appends to Value the hexadecimal digits from Start[*Span] on, up to the
// group's fourth character; *Span ends after the last one.
UINT64 ReadGroupDigits(const CHAR16 *Start, UINTN *Span, UINT64 Value) {
  for (UINTN Digit; *Span < Ipv6GroupMaxCharacters && (Digit = DigitValue(Start[*Span])) < 16; ++*Span) {
    Value = Value << 4 | Digit;
  }
  return Value;
}

// Reads the group at the position, refused unless it begins with a
// hexadecimal digit: as ScanHex reads it (an x after nothing but zeros is
// skipped), but refused once it spans more than four characters, which also
// keeps it within 16 bits.
EFI_STATUS ReadIpv6Group(Ipv6Reading &Reading) {
  const CHAR16 *Start = Reading.Position;
  UINTN Span = 0;
  UINT64 Value = ReadGroupDigits(Start, &Span, 0);
  if (Span == 0) return EFI_UNSUPPORTED;
  NoteNumber(Reading, Start);
  if (Value == 0 && (Start[Span] == u'x' || Start[Span] == u'X')) {
    ++Span;
    Value = ReadGroupDigits(Start, &Span, Value);
  }
  if (Span > Ipv6GroupMaxCharacters || IsHexDigit(Start[Span])) return EFI_UNSUPPORTED;
  Reading.Position = Start + Span;
  Reading.Groups = Reading.Groups << 16 | Value;
  ++Reading.Count;
  return EFI_SUCCESS;
}

// Validates the prefix length after the '/' at the position: a decimal number
// of at most 128.
EFI_STATUS ReadIpv6Prefix(Ipv6Reading &Reading) {
  if (!IsDecimalDigit(Reading.Position[1])) return EFI_UNSUPPORTED;
  ++Reading.Position;
  NoteNumber(Reading, Reading.Position);
  UINT64 Prefix;
  return ReadBoundedDecimal(&Reading.Position, Ipv6PrefixLimit, &Prefix);
}

// Groups, at most one double colon and an optional /prefix.
EFI_STATUS ReadIpv6Address(Ipv6Reading &Reading) {
  // Elsewhere the first colon of a double colon is the separator after a
  // group; only at the start does it stand alone.
  if (Reading.Position[0] == u':') {
    if (Reading.Position[1] != u':') return EFI_UNSUPPORTED;
    ++Reading.Position;
  }
  // Each pass reads a group, after the second colon of a double colon if one
  // stands there.
  for (;;) {
    if (*Reading.Position == u':') {
      if (Reading.DoubleColonAt != NoDoubleColon) return EFI_UNSUPPORTED;
      Reading.DoubleColonAt = Reading.Count;
      ++Reading.Position;
      if (!IsHexDigit(*Reading.Position)) break;
    }
    EFI_STATUS Status = ReadIpv6Group(Reading);
    if (EFI_ERROR(Status)) return Status;
    if (*Reading.Position != u':' || Reading.Count == Ipv6GroupCount) break;
    ++Reading.Position;
  }
  if (*Reading.Position == u'/') {
    EFI_STATUS Status = ReadIpv6Prefix(Reading);
    if (EFI_ERROR(Status)) return Status;
  }
  bool Complete = Reading.DoubleColonAt != NoDoubleColon ? Reading.Count < Ipv6GroupCount
                                                        : Reading.Count == Ipv6GroupCount;
  return Complete ? EFI_SUCCESS : EFI_UNSUPPORTED;
}

// The address a complete reading found: the double colon's zero groups fill
// the gap, so that the last group lands at the end.
Ipv6Number Ipv6Address(const Ipv6Reading &Reading) {
  if (Reading.DoubleColonAt == NoDoubleColon) return Reading.Groups;
  // The groups after the double colon keep their place; those before it move
  // up past the gap, of at least one group. No shift may span all 128 bits.
  Ipv6Number After = Reading.Groups & ((Ipv6Number{1} << (16 * (Reading.Count - Reading.DoubleColonAt))) - 1);
  return (Reading.Groups - After) << 16 << (16 * (Ipv6GroupCount - 1 - Reading.Count)) | After;
}

}  // namespace

INTN CompareText(const CHAR16 *First, const CHAR16 *Second) {
  while (*First == *Second && *First != 0) {
    ++First;
    ++Second;
  }
  return static_cast<INTN>(static_cast<UINT16>(*First)) - static_cast<INTN>(static_cast<UINT16>(*Second));
}

UINTN HexDigitValue(CHAR16 Character) {
  if (IsDecimalDigit(Character)) return Character - u'0';
  if (Character >= u'a' && Character <= u'z') Character = static_cast<CHAR16>(Character - (u'a' - u'A'));
  return static_cast<UINTN>(Character) - (u'A' - 10);
}

UINT64 BoundedTextLength(const CHAR16 *Text, UINT64 MaxCount) {
  if (Text == nullptr) return 0;
  UINT64 Length = 0;
  while (Length < MaxCount && Text[Length] != 0) ++Length;
  return Length;
}

EFI_STATUS ScanDecimal(const CHAR16 *Text, const CHAR16 **End, UINT64 *Value) {
  if (Text == nullptr || Value == nullptr) return EFI_INVALID_PARAMETER;
  const CHAR16 *Stop;
  UINT64 Read;
  EFI_STATUS Status = ReadDecimal(Text, &Stop, &Read);
  return FinishScan(Text, Stop, Status, Read, End, Value);
}

EFI_STATUS ScanHex(const CHAR16 *Text, const CHAR16 **End, UINT64 *Value) {
  if (Text == nullptr || Value == nullptr) return EFI_INVALID_PARAMETER;
  const CHAR16 *Stop;
  UINT64 Read;
  EFI_STATUS Status = ReadHex(Text, &Stop, &Read);
  return FinishScan(Text, Stop, Status, Read, End, Value);
}

UINT64 ParseHexValue(const CHAR16 *Text) {
  // ScanHex leaves the value alone when it refuses a null or over-long text.
  UINT64 Value = 0;
  ScanHex(Text, nullptr, &Value);
  return Value;
}

EFI_STATUS ParseHexBytes(const CHAR16 *Text, UINTN DigitCount, UINT8 *Destination, UINTN DestinationSize) {
  if (Text == nullptr || Destination == nullptr || DigitCount > MaxTextLength || DigitCount % 2 != 0) {
    return EFI_INVALID_PARAMETER;
  }
  if (DestinationSize < DigitCount / 2) return EFI_BUFFER_TOO_SMALL;
  // All digits are checked before the first byte is stored; the NUL is not a
  // digit, so the check stops at the end of a short text.
  for (UINTN Index = 0; Index < DigitCount; ++Index) {
    if (!IsHexDigit(Text[Index])) return EFI_UNSUPPORTED;
  }
  for (UINTN Index = 0; Index < DigitCount / 2; ++Index) {
    Destination[Index] = static_cast<UINT8>(HexDigitValue(Text[2 * Index]) * 16 + HexDigitValue(Text[2 * Index + 1]));
  }
  return EFI_SUCCESS;
}

EFI_STATUS ParseGuidText(const CHAR16 *Text, EFI_GUID *Guid) {
  if (Text == nullptr || Guid == nullptr) return EFI_INVALID_PARAMETER;
  UINT8 Bytes[sizeof(EFI_GUID)];  // the groups' bytes in text order
  UINT8 *Next = Bytes;
  const CHAR16 *Position = Text;
  for (UINTN Group = 0; Group < GuidGroupCount; ++Group) {
    UINTN Digits = GuidGroupDigits[Group];
    if (ParseHexBytes(Position, Digits, Next, static_cast<UINTN>(Bytes + sizeof(Bytes) - Next)) != EFI_SUCCESS) {
      return EFI_UNSUPPORTED;
    }
    Position += Digits;
    Next += Digits / 2;
    if (Group + 1 < GuidGroupCount) {
      if (*Position != u'-') return EFI_UNSUPPORTED;
      ++Position;
    }
  }
  EFI_GUID Parsed;
  Parsed.Data1 = static_cast<UINT32>(Bytes[0]) << 24 | static_cast<UINT32>(Bytes[1]) << 16 |
                 static_cast<UINT32>(Bytes[2]) << 8 | Bytes[3];
  Parsed.Data2 = static_cast<UINT16>(Bytes[4] << 8 | Bytes[5]);
  Parsed.Data3 = static_cast<UINT16>(Bytes[6] << 8 | Bytes[7]);
  CopyMemory(Parsed.Data4, Bytes + 8, sizeof(Parsed.Data4));
  // Byte-wise, since the destination may sit unaligned inside a packed node.
  CopyMemory(Guid, &Parsed, sizeof(Parsed));
  return EFI_SUCCESS;
}

EFI_STATUS ParseIpv4Text(const CHAR16 *Text, UINT8 *Address) {
  if (Text == nullptr || Address == nullptr) return EFI_INVALID_PARAMETER;
  // The text's length counts once its first number, which begins it, is reached.
  if (!IsDecimalDigit(*Text)) return EFI_UNSUPPORTED;
  UINT8 Bytes[4];
  const CHAR16 *Position = Text;
  EFI_STATUS Status = ReadIpv4Address(&Position, Bytes);
  if (IsOverLong(Text, Position)) return EFI_INVALID_PARAMETER;
  if (EFI_ERROR(Status)) return Status;
  CopyMemory(Address, Bytes, sizeof(Bytes));
  return EFI_SUCCESS;
}

EFI_STATUS ParseIpv6Text(const CHAR16 *Text, UINT8 *Address) {
  if (Text == nullptr || Address == nullptr) return EFI_INVALID_PARAMETER;
  Ipv6Reading Reading{Text, nullptr, 0, NoDoubleColon, 0};
  EFI_STATUS Status = ReadIpv6Address(Reading);
  if (Reading.FirstNumber != nullptr && IsOverLong(Reading.FirstNumber, Reading.Position)) {
    return EFI_INVALID_PARAMETER;
  }
  if (EFI_ERROR(Status)) return Status;

  Ipv6Number Number = Ipv6Address(Reading);
  StoreBigEndianWord(Address, static_cast<UINT64>(Number >> 64));
  StoreBigEndianWord(Address + 8, static_cast<UINT64>(Number));
  return EFI_SUCCESS;
}
