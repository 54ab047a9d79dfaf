#include "support/text_readers.h"

#include "support/memory.h"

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

bool IsHexDigit(CHAR16 Character) {
  return IsDecimalDigit(Character) || (Character >= u'A' && Character <= u'F') ||
         (Character >= u'a' && Character <= u'f');
}

bool IsDigitOfBase(CHAR16 Character, UINT64 Base) {
  return Base == 16 ? IsHexDigit(Character) : IsDecimalDigit(Character);
}

// Measures at most one character past the limit, so the check never walks
// further into a long text than the limit itself.
bool IsOverLong(const CHAR16 *Text) { return BoundedTextLength(Text, MaxTextLength + 1) > MaxTextLength; }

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
EFI_STATUS ReadDigits(const CHAR16 *Position, UINT64 Base, const CHAR16 **End, UINT64 *Value) {
  UINT64 Result = 0;
  for (; IsDigitOfBase(*Position, Base); ++Position) {
    UINT64 Digit = HexDigitValue(*Position);
    if (Result > (AllOnes - Digit) / Base) {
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

// ScanDecimal without its argument and length checks; *End is always written.
EFI_STATUS ReadDecimal(const CHAR16 *Text, const CHAR16 **End, UINT64 *Value) {
  return ReadDigits(SkipZeros(SkipBlanks(Text)), 10, End, Value);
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
  return ReadDigits(Position, 16, End, Value);
}

// Reads the group at *Position, which starts with a hexadecimal digit, into
// two bytes, high byte first. Four characters at most keep it within 16 bits.
EFI_STATUS ReadIpv6Group(const CHAR16 **Position, UINT8 *Bytes) {
  const CHAR16 *Start = *Position;
  UINT64 Value;
  EFI_STATUS Status = ScanHex(Start, Position, &Value);
  if (EFI_ERROR(Status)) return Status;
  if (*Position - Start > Ipv6GroupMaxCharacters) return EFI_UNSUPPORTED;
  Bytes[0] = static_cast<UINT8>(Value >> 8);
  Bytes[1] = static_cast<UINT8>(Value);
  return EFI_SUCCESS;
}

// Validates the prefix length that follows a '/': a decimal number of at most 128.
EFI_STATUS CheckIpv6Prefix(const CHAR16 *Digits) {
  if (!IsDecimalDigit(*Digits)) return EFI_UNSUPPORTED;
  UINT64 Prefix;
  EFI_STATUS Status = ScanDecimal(Digits, nullptr, &Prefix);
  if (EFI_ERROR(Status)) return Status;
  return Prefix > Ipv6PrefixLimit ? EFI_UNSUPPORTED : EFI_SUCCESS;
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
  if (Text == nullptr || Value == nullptr || IsOverLong(Text)) return EFI_INVALID_PARAMETER;
  const CHAR16 *Stop;
  EFI_STATUS Status = ReadDecimal(Text, &Stop, Value);
  if (End != nullptr) *End = Stop;
  return Status;
}

EFI_STATUS ScanHex(const CHAR16 *Text, const CHAR16 **End, UINT64 *Value) {
  if (Text == nullptr || Value == nullptr || IsOverLong(Text)) return EFI_INVALID_PARAMETER;
  const CHAR16 *Stop;
  EFI_STATUS Status = ReadHex(Text, &Stop, Value);
  if (End != nullptr) *End = Stop;
  return Status;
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
  UINT8 Bytes[4];
  const CHAR16 *Position = Text;
  for (UINTN Index = 0; Index < sizeof(Bytes); ++Index) {
    if (Index != 0) {
      if (*Position != u'.') return EFI_UNSUPPORTED;
      ++Position;
    }
    if (!IsDecimalDigit(*Position)) return EFI_UNSUPPORTED;
    UINT64 Value;
    EFI_STATUS Status = ScanDecimal(Position, &Position, &Value);
    if (EFI_ERROR(Status)) return Status;
    if (Value > Ipv4ByteLimit) return EFI_UNSUPPORTED;
    Bytes[Index] = static_cast<UINT8>(Value);
  }
  // Any number of prefix parts may follow, each validated; a '/' without a
  // digit ends the reading. The first number's scan has already checked the
  // length of the whole text, so the parts skip that check and a long run of
  // them is still read in linear time.
  while (Position[0] == u'/' && IsDecimalDigit(Position[1])) {
    UINT64 Prefix;
    if (ReadDecimal(Position + 1, &Position, &Prefix) != EFI_SUCCESS || Prefix > Ipv4PrefixLimit) {
      return EFI_UNSUPPORTED;
    }
  }
  CopyMemory(Address, Bytes, sizeof(Bytes));
  return EFI_SUCCESS;
}

EFI_STATUS ParseIpv6Text(const CHAR16 *Text, UINT8 *Address) {
  if (Text == nullptr || Address == nullptr) return EFI_INVALID_PARAMETER;
  UINT8 Stored[Ipv6AddressSize];
  UINTN Count = 0;  // bytes stored
  bool SeenDoubleColon = false;
  UINTN DoubleColonAt = 0;  // bytes stored before the double colon
  const CHAR16 *Position = Text;

  // Elsewhere the first colon of a double colon is the separator after a
  // group; only at the start does it stand alone.
  if (Position[0] == u':') {
    if (Position[1] != u':') return EFI_UNSUPPORTED;
    ++Position;
  }
  // Each pass reads one element: a group or the second colon of a double colon.
  for (;;) {
    if (*Position == u':') {
      if (SeenDoubleColon) return EFI_UNSUPPORTED;
      SeenDoubleColon = true;
      DoubleColonAt = Count;
      ++Position;
      if (IsHexDigit(*Position)) continue;
    } else if (IsHexDigit(*Position)) {
      EFI_STATUS Status = ReadIpv6Group(&Position, Stored + Count);
      if (EFI_ERROR(Status)) return Status;
      Count += 2;
      if (*Position == u':' && Count < Ipv6AddressSize) {
        ++Position;
        continue;
      }
    } else {
      return EFI_UNSUPPORTED;
    }
    break;
  }
  if (*Position == u'/') {
    EFI_STATUS Status = CheckIpv6Prefix(Position + 1);
    if (EFI_ERROR(Status)) return Status;
  }
  if (SeenDoubleColon ? Count == Ipv6AddressSize : Count < Ipv6AddressSize) return EFI_UNSUPPORTED;

  // The double colon's zeros fill the gap, so the last group lands at the end.
  UINTN Gap = Ipv6AddressSize - Count;
  CopyMemory(Address, Stored, DoubleColonAt);
  ZeroMemory(Address + DoubleColonAt, Gap);
  CopyMemory(Address + DoubleColonAt + Gap, Stored + DoubleColonAt, Count - DoubleColonAt);
  return EFI_SUCCESS;
}
