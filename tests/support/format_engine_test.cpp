// SPDX-License-Identifier: BSD-2-Clause
#include "support/format_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr UINT32 BothUcs2 = FormatFlagUcs2Output | FormatFlagUcs2Format;
constexpr UINT32 AllCombinations[] = {0, FormatFlagUcs2Output, FormatFlagUcs2Format, BothUcs2};
constexpr UINT64 AllOnes = ~UINT64(0);
constexpr UINTN GuardBytes = 16;
// Must not be zero: a stray terminator written into a guard would then go unnoticed.
constexpr UINT8 GuardFill = 0xA5;

// The slot holds only the address, so the object must outlive the call. The tables pass string
// literals and constants of this file, which do.
UINT64 Slot(const void *Pointer) { return reinterpret_cast<uintptr_t>(Pointer); }

const EFI_GUID StoreGuid = {0x1C2B04A1, 0x2C42, 0x4D3B, {0xD0, 0x80, 0x6A, 0x65, 0x33, 0x50, 0x05, 0xE4}};
const EFI_TIME March7 = {2024, 3, 7, 9, 5, 30, 0, 0, 0, 0, 0};
// The largest value each field can hold. It is no real date, but the engine prints the fields as
// they are, which gives a text of 22 characters instead of the usual 17.
const EFI_TIME WidestTime = {65535, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0};

std::u16string Widen(const char *Text) {
  std::u16string Wide;
  // The cast stops sign extension where char is signed: byte 0xE9 must become 0x00E9, not 0xFFE9.
  for (; *Text != 0; ++Text) Wide += static_cast<unsigned char>(*Text);
  return Wide;
}

// Characters of CharacterSize bytes, little-endian, followed by a NUL when Terminated.
std::vector<UINT8> Encode(const std::u16string &Text, UINTN CharacterSize, bool Terminated) {
  std::vector<UINT8> Bytes;
  for (char16_t Character : Text) {
    // One-byte encoding drops the high byte, so a wider character in a table would quietly change
    // the text being tested. The check fails the test but lets it go on.
    if (CharacterSize == 1) EXPECT_LE(Character, 0xFF) << "not an ASCII test text";
    // Low byte first: 0x263A is stored as 3A 26.
    Bytes.push_back(static_cast<UINT8>(Character));
    if (CharacterSize == 2) Bytes.push_back(static_cast<UINT8>(Character >> 8));
  }
  if (Terminated) Bytes.insert(Bytes.end(), CharacterSize, 0);
  return Bytes;
}

// The reverse of Encode, except that it takes exactly Count characters and does not look for a
// terminator. The caller must keep Count within the memory.
std::u16string Decode(const UINT8 *Bytes, UINTN Count, UINTN CharacterSize) {
  std::u16string Text;
  for (UINTN Index = 0; Index < Count; ++Index, Bytes += CharacterSize) {
    // The shift binds tighter than the OR, and the bytes are promoted to int first, so 3A 26 gives
    // back 0x263A. A one-byte character is zero-extended.
    Text += static_cast<char16_t>(CharacterSize == 2 ? Bytes[0] | Bytes[1] << 8 : Bytes[0]);
  }
  return Text;
}

std::string Printable(const std::u16string &Text) {
  std::string Narrow;
  for (char16_t Character : Text) {
    if (Character >= 0x20 && Character < 0x7F) {
      Narrow += static_cast<char>(Character);
    } else {
      // A 16-bit value gives exactly four digits, so the escape needs 7 bytes with its terminator.
      char Escape[12];
      snprintf(Escape, sizeof(Escape), "\\u%04X", static_cast<unsigned>(Character));
      Narrow += Escape;
    }
  }
  return Narrow;
}

// The raw 64-bit arguments of one call. A row that lists fewer than four leaves the rest zero.
struct Slots {
  UINT64 Values[4];
};

// Formats into a buffer of Size characters with guard bytes on both sides and
// checks the count, the text, the terminator and that nothing else changed.
void CheckAtSize(UINT32 Flags, const std::u16string &Format, const Slots &Arguments, const std::u16string &Expected,
                 UINTN Size) {
  SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << Flags << std::dec << ", size " << Size);
  UINTN FormatSize = (Flags & FormatFlagUcs2Format) != 0 ? 2 : 1;
  UINTN OutputSize = (Flags & FormatFlagUcs2Output) != 0 ? 2 : 1;
  std::vector<UINT8> FormatBytes = Encode(Format, FormatSize, true);
  // Size counts characters and the vector counts bytes: size 5 with two-byte output takes 16 + 10
  // + 16 = 42 bytes.
  std::vector<UINT8> Memory(GuardBytes + Size * OutputSize + GuardBytes, GuardFill);
  UINT8 *Buffer = Memory.data() + GuardBytes;

  const UINT64 *A = Arguments.Values;
  // All four slots are passed whatever the format reads; unread ones must not affect the text.
  UINTN Count = FormatToBuffer(Buffer, Size, Flags, FormatBytes.data(), A[0], A[1], A[2], A[3]);

  // One character is kept for the terminator: "123456" at size 5 keeps 4. Size 0 is handled apart
  // because Size - 1 would wrap around in an unsigned type.
  UINTN Kept = Size == 0 ? 0 : std::min<UINTN>(Expected.size(), Size - 1);
  EXPECT_EQ(Count, Kept);
  // Limiting the count to Size keeps Decode inside Memory even if the engine returns too large a
  // count. This comparison comes before the one on raw bytes because its message is readable.
  EXPECT_EQ(Printable(Decode(Buffer, std::min(Count, Size), OutputSize)), Printable(Expected.substr(0, Kept)));
  // An image of the whole memory as it should be. Space in the buffer after the terminator must
  // keep its fill as well, and at size 0 nothing at all may change.
  std::vector<UINT8> Wanted(Memory.size(), GuardFill);
  if (Size != 0) {
    std::vector<UINT8> Stored = Encode(Expected.substr(0, Kept), OutputSize, true);
    std::copy(Stored.begin(), Stored.end(), Wanted.begin() + GuardBytes);
  }
  EXPECT_EQ(Memory, Wanted) << "terminator missing or bytes changed outside the text";
}

// An ample, an exact, a short, a one-character and a zero buffer.
void CheckAtAllSizes(UINT32 Flags, const std::u16string &Format, const Slots &Arguments,
                     const std::u16string &Expected) {
  UINTN Length = Expected.size();
  // For "123456" these are 14, 7, 4, 1 and 0: room to spare, a perfect fit, a cut in the text,
  // only a terminator, and nothing written.
  for (UINTN Size : {Length + 8, Length + 1, Length / 2 + 1, UINTN{1}, UINTN{0}}) {
    CheckAtSize(Flags, Format, Arguments, Expected, Size);
  }
}

// Line holds the row's own __LINE__, so that a failure can be traced to the row instead of the
// shared loop.
struct Case {
  int Line;
  const char *Format;
  Slots Arguments;
  const char *Expected;
};

// Every case in all four combinations of ASCII and UCS-2 format and output.
template <UINTN Count>
void CheckCases(const Case (&Cases)[Count]) {
  for (const Case &C : Cases) {
    // Built directly because the SCOPED_TRACE macro would report this line and not the row's.
    testing::ScopedTrace Trace(__FILE__, C.Line, C.Format);
    for (UINT32 Flags : AllCombinations) {
      CheckAtAllSizes(Flags, Widen(C.Format), C.Arguments, Widen(C.Expected));
    }
  }
}

TEST(FormatToBuffer, Numbers) {
  // Precision sets the least number of digits and width then pads: "%5.3d" of 7 gives 007, then
  // two spaces in front. Zero fill goes after the sign, and the sign counts towards the width, so
  // -42 in "%05d" is -0042. X and p with a width fill with zeros unasked, unless a precision or
  // left-justify is given. Without l only the low 32 bits of the slot count: 0x1FFFFFFFF read by
  // %d is 0xFFFFFFFF, which is -1.
  const Case Cases[] = {
      {__LINE__, "%d", {123456}, "123456"},
      {__LINE__, "%5d", {UINT64(-42)}, "  -42"},
      {__LINE__, "%05d", {UINT64(-42)}, "-0042"},
      {__LINE__, "%-5d|", {42}, "42   |"},
      {__LINE__, "%5.3d", {7}, "  007"},
      {__LINE__, "%-05d", {42}, "42   "},         // left-justify beats zero fill
      {__LINE__, "%+05d", {42}, "+0042"},
      {__LINE__, "% 05d", {42}, " 0042"},
      {__LINE__, "%+5d", {UINT64(-42)}, "  -42"},  // the minus sign beats +
      {__LINE__, "% d", {UINT64(-42)}, "-42"},
      {__LINE__, "% d", {5}, " 5"},
      {__LINE__, "%+d", {0}, "+0"},
      {__LINE__, "%.5d", {42}, "00042"},
      {__LINE__, "%.05d", {42}, "00042"},         // a 0 after '.' is no zero fill
      {__LINE__, "%8.3d", {UINT64(-7)}, "    -007"},
      {__LINE__, "%08.3d", {7}, "     007"},      // a given precision stops zero fill
      {__LINE__, "%0d", {42}, "42"},
      // Thousands separators.
      {__LINE__, "%,d", {1234567}, "1,234,567"},
      {__LINE__, "%,d", {UINT64(-1234)}, "-1,234"},
      {__LINE__, "%,05d", {42}, "   42"},          // no zero fill with separators
      {__LINE__, "%,.5d", {42}, "42"},             // nor a precision
      {__LINE__, "%,.0d", {0}, "0"},
      {__LINE__, "%,d", {0}, "0"},
      {__LINE__, "%,d", {999}, "999"},
      {__LINE__, "%,d", {1000}, "1,000"},
      {__LINE__, "%+,d", {1234}, "+1,234"},
      {__LINE__, "%,u", {123456}, "123,456"},
      {__LINE__, "%,ld", {0x8000000000000000}, "-9,223,372,036,854,775,808"},
      {__LINE__, "%,lu", {AllOnes}, "18,446,744,073,709,551,615"},
      {__LINE__, "%,x", {0x1234567}, "1234567"},   // never in hexadecimal
      {__LINE__, "%12,d", {1234567}, "   1,234,567"},
      // Hexadecimal, always upper case.
      {__LINE__, "%x", {0xABC}, "ABC"},
      {__LINE__, "%4X", {0x1F}, "001F"},
      {__LINE__, "%X", {0x1F}, "1F"},
      {__LINE__, "%5.2X", {0xA}, "   0A"},
      {__LINE__, "%-4X|", {0x1F}, "1F  |"},
      {__LINE__, "%08X", {0x1F}, "0000001F"},
      {__LINE__, "%+x", {0x1F}, "+1F"},
      {__LINE__, "% x", {0x1F}, " 1F"},
      {__LINE__, "%p", {0x1234}, "1234"},
      {__LINE__, "%8p", {0x1234}, "00001234"},
      {__LINE__, "%+ p", {0x10}, "10"},
      {__LINE__, "%p", {0xFFFFFFFF00000000}, "FFFFFFFF00000000"},
      {__LINE__, "%lx", {0x123456789}, "123456789"},
      {__LINE__, "%Lx", {0x123456789}, "123456789"},
      // 32-bit and 64-bit reads of the slot.
      {__LINE__, "%d", {0x80000000}, "-2147483648"},
      {__LINE__, "%u", {0x80000000}, "2147483648"},
      {__LINE__, "%x", {0x80000000}, "80000000"},
      {__LINE__, "%x", {0x123456789}, "23456789"},
      {__LINE__, "%d", {0xFFFFFFFF00000005}, "5"},
      {__LINE__, "%d", {0x1FFFFFFFF}, "-1"},
      {__LINE__, "%u", {0xFFFFFFFFFFFFFFFF}, "4294967295"},
      {__LINE__, "%ld", {UINT64(-5)}, "-5"},
      {__LINE__, "%ld", {0x8000000000000000}, "-9223372036854775808"},
      {__LINE__, "%lu", {AllOnes}, "18446744073709551615"},
      {__LINE__, "%lX", {AllOnes}, "FFFFFFFFFFFFFFFF"},
      {__LINE__, "%+u", {5}, "5"},                 // no sign for unsigned
      {__LINE__, "% u", {5}, " 5"},
      // Zero with precision 0 has no digits.
      {__LINE__, "%.0d", {0}, ""},
      {__LINE__, "%+.0d", {0}, "+"},
      {__LINE__, "%.0x", {0}, ""},
      {__LINE__, "%3.0d|", {0}, "   |"},
      {__LINE__, "%.0d", {3}, "3"},
      {__LINE__, "%.d", {0}, "0"},                 // a bare '.' keeps precision 1
  };
  // Each row makes 20 calls: four flag combinations at five sizes.
  CheckCases(Cases);
}

TEST(FormatToBuffer, TextsAndCharacters) {
  // For texts, precision sets the number of characters: "%.3s" cuts "abcdef" to three, and "%.5s"
  // pads "abc" with two spaces in front. A bare '.' keeps precision 1, so "%.s" prints one
  // character. The conversion decides how the argument is read, two-byte for s and one-byte for a,
  // whatever the flags say about format and output. A null pointer prints a fixed text that obeys
  // precision too. The rows with a second conversion show that each one uses up exactly one slot.
  const Case Cases[] = {
      {__LINE__, "", {}, ""},
      {__LINE__, "plain text", {}, "plain text"},
      {__LINE__, "%s", {Slot(u"abc")}, "abc"},
      {__LINE__, "%S", {Slot(u"abc")}, "abc"},
      {__LINE__, "%a", {Slot("abc")}, "abc"},
      {__LINE__, "%.3s", {Slot(u"abcdef")}, "abc"},
      {__LINE__, "%.3a", {Slot("abcdef")}, "abc"},
      {__LINE__, "%.5s", {Slot(u"abc")}, "  abc"},
      {__LINE__, "%.s", {Slot(u"abc")}, "a"},
      {__LINE__, "%.0s|", {Slot(u"abc")}, "|"},
      {__LINE__, "%5s", {Slot(u"abc")}, "  abc"},
      {__LINE__, "%-5s|", {Slot(u"abc")}, "abc  |"},
      {__LINE__, "%-5a|", {Slot("abc")}, "abc  |"},
      {__LINE__, "%2s", {Slot(u"abcd")}, "abcd"},
      {__LINE__, "%s|", {Slot(u"")}, "|"},
      {__LINE__, "%3s|", {Slot(u"")}, "   |"},
      {__LINE__, "%s", {0}, "<null string>"},
      {__LINE__, "%a", {0}, "<null string>"},
      {__LINE__, "%.6s", {0}, "<null "},
      {__LINE__, "%s%a", {Slot(u"ab"), Slot("cd")}, "abcd"},
      {__LINE__, "%c", {'A'}, "A"},
      {__LINE__, "%c", {0x10041}, "A"},           // only the low 16 bits
      {__LINE__, "%c|", {0}, " |"},               // empty text, precision 1
      {__LINE__, "%3c", {'A'}, "  A"},
      {__LINE__, "%-3c|", {'A'}, "A  |"},
      {__LINE__, "%.0c|", {'A'}, "|"},
      {__LINE__, "%g", {Slot(&StoreGuid)}, "1C2B04A1-2C42-4D3B-D080-6A65335005E4"},
      {__LINE__, "%40g", {Slot(&StoreGuid)}, "    1C2B04A1-2C42-4D3B-D080-6A65335005E4"},
      {__LINE__, "%.8g", {Slot(&StoreGuid)}, "1C2B04A1"},
      {__LINE__, "%g", {0}, "<null guid>"},
      {__LINE__, "%t", {Slot(&March7)}, "03/07/2024  09:05"},
      {__LINE__, "%t", {Slot(&WidestTime)}, "255/255/65535  255:255"},
      {__LINE__, "%t", {0}, "<null time>"},
      {__LINE__, "%g%d", {Slot(&StoreGuid), 9}, "1C2B04A1-2C42-4D3B-D080-6A65335005E49"},
      {__LINE__, "%t|%d", {Slot(&March7), 9}, "03/07/2024  09:05|9"},
  };
  CheckCases(Cases);
}

TEST(FormatToBuffer, StatusTexts) {
  // The whole 64-bit value selects the text. Error codes carry EfiErrorBit and warnings do not, so
  // the same low number can mean either. Where no text fits, eight hexadecimal digits of the low
  // half are printed: EfiError(34) gives 00000022. Width and precision apply to the chosen text,
  // so "%12r" puts five spaces before the seven letters of Success.
  const Case Cases[] = {
      {__LINE__, "%r", {EFI_SUCCESS}, "Success"},
      {__LINE__, "%r", {EFI_WARN_UNKNOWN_GLYPH}, "Warning Unknown Glyph"},
      {__LINE__, "%r", {EFI_WARN_DELETE_FAILURE}, "Warning Delete Failure"},
      {__LINE__, "%r", {EFI_WARN_WRITE_FAILURE}, "Warning Write Failure"},
      {__LINE__, "%r", {EFI_WARN_BUFFER_TOO_SMALL}, "Warning Buffer Too Small"},
      {__LINE__, "%r", {EFI_WARN_STALE_DATA}, "Warning Stale Data"},
      {__LINE__, "%r", {EFI_LOAD_ERROR}, "Load Error"},
      {__LINE__, "%r", {EFI_INVALID_PARAMETER}, "Invalid Parameter"},
      {__LINE__, "%r", {EFI_UNSUPPORTED}, "Unsupported"},
      {__LINE__, "%r", {EFI_BAD_BUFFER_SIZE}, "Bad Buffer Size"},
      {__LINE__, "%r", {EFI_BUFFER_TOO_SMALL}, "Buffer Too Small"},
      {__LINE__, "%r", {EFI_NOT_READY}, "Not Ready"},
      {__LINE__, "%r", {EFI_DEVICE_ERROR}, "Device Error"},
      {__LINE__, "%r", {EFI_WRITE_PROTECTED}, "Write Protected"},
      {__LINE__, "%r", {EFI_OUT_OF_RESOURCES}, "Out of Resources"},
      {__LINE__, "%r", {EFI_VOLUME_CORRUPTED}, "Volume Corrupt"},
      {__LINE__, "%r", {EFI_VOLUME_FULL}, "Volume Full"},
      {__LINE__, "%r", {EFI_NO_MEDIA}, "No Media"},
      {__LINE__, "%r", {EFI_MEDIA_CHANGED}, "Media changed"},
      {__LINE__, "%r", {EFI_NOT_FOUND}, "Not Found"},
      {__LINE__, "%r", {EFI_ACCESS_DENIED}, "Access Denied"},
      {__LINE__, "%r", {EFI_NO_RESPONSE}, "No Response"},
      {__LINE__, "%r", {EFI_NO_MAPPING}, "No mapping"},
      {__LINE__, "%r", {EFI_TIMEOUT}, "Time out"},
      {__LINE__, "%r", {EFI_NOT_STARTED}, "Not started"},
      {__LINE__, "%r", {EFI_ALREADY_STARTED}, "Already started"},
      {__LINE__, "%r", {EFI_ABORTED}, "Aborted"},
      {__LINE__, "%r", {EFI_ICMP_ERROR}, "ICMP Error"},
      {__LINE__, "%r", {EFI_TFTP_ERROR}, "TFTP Error"},
      {__LINE__, "%r", {EFI_PROTOCOL_ERROR}, "Protocol Error"},
      {__LINE__, "%r", {EFI_INCOMPATIBLE_VERSION}, "Incompatible Version"},
      {__LINE__, "%r", {EFI_SECURITY_VIOLATION}, "Security Violation"},
      {__LINE__, "%r", {EFI_CRC_ERROR}, "CRC Error"},
      {__LINE__, "%r", {EFI_END_OF_MEDIA}, "End of Media"},
      {__LINE__, "%r", {EfiError(29)}, "Reserved (29)"},
      {__LINE__, "%r", {EfiError(30)}, "Reserved (30)"},
      {__LINE__, "%r", {EFI_END_OF_FILE}, "End of File"},
      {__LINE__, "%r", {EFI_INVALID_LANGUAGE}, "Invalid Language"},
      {__LINE__, "%r", {EFI_COMPROMISED_DATA}, "Compromised Data"},
      // Values without a text print their low 32 bits in hexadecimal.
      {__LINE__, "%r", {6}, "00000006"},
      {__LINE__, "%r", {EfiError(34)}, "00000022"},
      {__LINE__, "%r", {EfiErrorBit}, "00000000"},
      {__LINE__, "%r", {0x123456789ABCDEF0}, "9ABCDEF0"},
      {__LINE__, "%r", {0x100000000}, "00000000"},  // the whole 64 bits pick the row
      {__LINE__, "%12r|", {EFI_SUCCESS}, "     Success|"},
      {__LINE__, "%-12r|", {EFI_SUCCESS}, "Success     |"},
      {__LINE__, "%.4r", {EFI_NOT_FOUND}, "Not "},
      {__LINE__, "%r %d", {EFI_NOT_FOUND, 3}, "Not Found 3"},
  };
  CheckCases(Cases);
}

TEST(FormatToBuffer, DirectivesAndLineEnds) {
  // In "%*5d" the star still uses up the 9 although the 5 then replaces it, which leaves 7 as the
  // value. A directive cut short by the end of the format prints an empty text padded to its
  // width, so "ab%5" adds five spaces. A line feed becomes a carriage return and line feed, and
  // joins a carriage return next to it on either side into one line end. "\n\r\n" is therefore a
  // pair and a single, giving two line ends. Such a line end counts as two characters, so "%3\n"
  // adds one space.
  const Case Cases[] = {
      {__LINE__, "%%", {}, "%"},
      {__LINE__, "%i", {}, "i"},
      {__LINE__, "%q", {}, "q"},
      {__LINE__, "%5%", {}, "    %"},
      {__LINE__, "%.0%|", {}, "|"},
      {__LINE__, "%q%d", {5}, "q5"},              // an unknown conversion reads no slot
      {__LINE__, "%5%%d", {7}, "    %7"},
      // Modifiers in any order and number; a later number replaces an earlier one.
      {__LINE__, "%-+5d|", {3}, "+3   |"},
      {__LINE__, "%+-5d|", {3}, "+3   |"},
      {__LINE__, "%--5d|", {3}, "3    |"},
      {__LINE__, "%5*d", {2, 7}, " 7"},
      {__LINE__, "%*5d", {9, 7}, "    7"},
      {__LINE__, "%*d", {4, 7}, "   7"},
      {__LINE__, "%-*d|", {4, 7}, "7   |"},
      {__LINE__, "%.*d", {3, 7}, "007"},
      {__LINE__, "%*.*d", {5, 3, 7}, "  007"},
      {__LINE__, "%.3.1d", {7}, "7"},
      {__LINE__, "%05*d", {3, 7}, "007"},         // zero fill stays with a * width
      {__LINE__, "%l5d", {UINT64(-5)}, "   -5"},
      // A format that ends inside a directive.
      {__LINE__, "ab%", {}, "ab"},
      {__LINE__, "ab%5", {}, "ab     "},
      {__LINE__, "%-5", {}, "     "},
      {__LINE__, "%05", {}, "     "},
      {__LINE__, "%.5", {}, ""},
      {__LINE__, "%5.3", {}, "     "},
      {__LINE__, "%l", {}, ""},
      {__LINE__, "%*", {3}, "   "},
      // Line ends.
      {__LINE__, "\n", {}, "\r\n"},
      {__LINE__, "\n\r", {}, "\r\n"},
      {__LINE__, "\r\n", {}, "\r\n"},
      {__LINE__, "\r", {}, "\r"},
      {__LINE__, "a\rb", {}, "a\rb"},
      {__LINE__, "\n\n", {}, "\r\n\r\n"},
      {__LINE__, "\n\r\n", {}, "\r\n\r\n"},
      {__LINE__, "\r\r\n", {}, "\r\r\n"},
      {__LINE__, "%\n", {}, "\r\n"},
      {__LINE__, "%\r\nx", {}, "\r\nx"},
      {__LINE__, "%\rx", {}, "\rx"},
      {__LINE__, "%3\n", {}, " \r\n"},
      // The file name the driver formats.
      {__LINE__, "\\BIOS_%02d%02d%02d.cap", {9, 5, 7}, "\\BIOS_090507.cap"},
  };
  CheckCases(Cases);
}

TEST(FormatToBuffer, CutsOffAtTheBufferEnd) {
  // Size counts characters including the terminator, so size 9 keeps the eight digits of the
  // GUID's first group.
  struct SizedCase {
    int Line;
    const char *Format;
    Slots Arguments;
    UINTN Size;
    const char *Expected;
  };
  // Expected is the text already cut to Size - 1 characters, so the cut that CheckAtSize makes
  // itself leaves it unchanged. The sizes are chosen to end inside a number, after a separator and
  // in the middle of a line end.
  const SizedCase Cases[] = {
      {__LINE__, "%d", {123456}, 5, "1234"},
      {__LINE__, "%5d", {UINT64(-42)}, 4, "  -"},   // inside a directive
      {__LINE__, "%,d", {1234567}, 3, "1,"},
      {__LINE__, "a\nb", {}, 3, "a\r"},            // between carriage return and line feed
      {__LINE__, "%s", {Slot(u"abcdef")}, 3, "ab"},
      {__LINE__, "%g", {Slot(&StoreGuid)}, 9, "1C2B04A1"},
      {__LINE__, "x%r", {EFI_NOT_FOUND}, 2, "x"},
  };
  for (const SizedCase &C : Cases) {
    testing::ScopedTrace Trace(__FILE__, C.Line, C.Format);
    for (UINT32 Flags : AllCombinations) {
      CheckAtSize(Flags, Widen(C.Format), C.Arguments, Widen(C.Expected), C.Size);
    }
  }
}

// Texts beyond ASCII: a UCS-2 character keeps its low byte in ASCII output, an
// ASCII character is zero-extended in UCS-2 output; flag bits other than the
// two character sizes change nothing.
TEST(FormatToBuffer, CharacterSizes) {
  // Holds 16-bit strings, since the char texts of Case could not carry characters above 0xFF.
  struct WideCase {
    int Line;
    UINT32 Flags;
    std::u16string Format;
    Slots Arguments;
    std::u16string Expected;
  };
  // Rows with one-byte output must list the expected characters already reduced to their low byte,
  // 0x2603 as 0x03, because Encode fails the test for anything above 0xFF. The format is matched
  // on whole characters: 0x0164 ends in the byte of 'd' but is printed as itself and reads no
  // slot.
  const WideCase Cases[] = {
      {__LINE__, BothUcs2, u"\x263A%c", {0x2603}, u"\x263A\x2603"},
      {__LINE__, FormatFlagUcs2Format, u"\x263A%c", {0x2603}, u"\x3A\x03"},
      {__LINE__, BothUcs2, u"%s", {Slot(u"\x00E9\x4E2D")}, u"\x00E9\x4E2D"},
      {__LINE__, 0, u"%s", {Slot(u"\x00E9\x4E2D")}, u"\xE9\x2D"},
      {__LINE__, FormatFlagUcs2Output, u"%a", {Slot("\xE9")}, u"\x00E9"},
      {__LINE__, FormatFlagUcs2Output, u"\xE9", {}, u"\x00E9"},
      {__LINE__, BothUcs2, u"%\x0164", {}, u"\x0164"},  // low byte 'd' is no conversion
      {__LINE__, ~BothUcs2, u"%d", {5}, u"5"},
      {__LINE__, ~UINT32{0}, u"\x263A", {}, u"\x263A"},
  };
  for (const WideCase &C : Cases) {
    testing::ScopedTrace Trace(__FILE__, C.Line, Printable(C.Format).c_str());
    CheckAtAllSizes(C.Flags, C.Format, C.Arguments, C.Expected);
  }
}

// The flag words as callers write them, not through the named constants that
// the engine and the other tests share: bit 0x40 makes the output UCS-2,
// bit 0x100 the format, and no other bit changes anything.
TEST(FormatToBuffer, FlagWordsByTheirBits) {
  // The sizes are in bytes per character. The last four rows set all the other bits and repeat the
  // four combinations: 0xFFFFFEFF lacks only 0x100, so the format is one-byte and the output
  // two-byte.
  const struct {
    int Line;
    UINT32 Flags;
    UINTN FormatSize;
    UINTN OutputSize;
  } Cases[] = {
      {__LINE__, 0x00000000, 1, 1}, {__LINE__, 0x00000040, 1, 2}, {__LINE__, 0x00000100, 2, 1},
      {__LINE__, 0x00000140, 2, 2}, {__LINE__, 0xFFFFFEBF, 1, 1}, {__LINE__, 0xFFFFFEFF, 1, 2},
      {__LINE__, 0xFFFFFFBF, 2, 1}, {__LINE__, 0xFFFFFFFF, 2, 2},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(testing::Message() << "line " << Case.Line);
    std::vector<UINT8> Format = Encode(u"A%dB", Case.FormatSize, true);
    // Room for 16 characters of the wider size. One-byte output may use only the first half, and
    // the comparison covers all 32 bytes.
    std::vector<UINT8> Buffer(16 * 2, GuardFill);
    EXPECT_EQ(FormatToBuffer(Buffer.data(), 16, Case.Flags, Format.data(), 5), 3u);
    std::vector<UINT8> Expected = Encode(u"A5B", Case.OutputSize, true);
    // Adds guard fill after the terminated text up to the full buffer length.
    Expected.resize(Buffer.size(), GuardFill);
    EXPECT_EQ(Buffer, Expected);
  }
}

// Widths and precisions far beyond any buffer fill it and return.
TEST(FormatToBuffer, HugeWidthOrPrecisionFillsTheBuffer) {
  struct FillCase {
    int Line;
    const char *Format;
    Slots Arguments;
    const char *Lead;  // what precedes the fill
    char Fill;
  };
  // A number too large for 64 bits must stick at the maximum, because a wrapped one would give a
  // small, believable width: 2^64+3 would pad to 3. A width from a star is taken as unsigned, so
  // AllOnes is a huge width and not -1 with left-justify. A precision fills numbers with zeros but
  // texts with spaces.
  const FillCase Cases[] = {
      {__LINE__, "%18446744073709551615d", {42}, "", ' '},
      {__LINE__, "%99999999999999999999999d", {42}, "", ' '},  // saturates
      {__LINE__, "%18446744073709551619d", {42}, "", ' '},     // 2^64+3 does not wrap to 3
      {__LINE__, "%.18446744073709551616d", {0}, "", '0'},     // 2^64 does not wrap to 0
      {__LINE__, "%*d", {AllOnes, 42}, "", ' '},
      {__LINE__, "%*d", {0x8000000000000005, 42}, "", ' '},     // negative as INTN
      {__LINE__, "%-*d", {AllOnes, 42}, "42", ' '},
      {__LINE__, "%018446744073709551615d", {UINT64(-42)}, "-", '0'},
      {__LINE__, "%.18446744073709551615d", {42}, "", '0'},
      {__LINE__, "%+.*d", {AllOnes, 5}, "+", '0'},             // P saturates
      {__LINE__, "%.*s", {AllOnes, Slot(u"abc")}, "", ' '},
      {__LINE__, "%*s", {AllOnes, Slot(u"abc")}, "", ' '},
      {__LINE__, "%*", {AllOnes}, "", ' '},
      {__LINE__, "%-*c", {AllOnes, 'x'}, "x", ' '},
  };
  for (const FillCase &C : Cases) {
    testing::ScopedTrace Trace(__FILE__, C.Line, C.Format);
    for (UINT32 Flags : AllCombinations) {
      // Size 2 leaves room for a single character, so even the text before the fill gets cut.
      for (UINTN Size : {UINTN{2}, UINTN{64}, UINTN{4096}}) {
        std::u16string Expected = Widen(C.Lead);
        // resize shortens as well as extends: with Lead "42" and size 2 the expected text is just
        // "4".
        Expected.resize(Size - 1, static_cast<char16_t>(C.Fill));
        CheckAtSize(Flags, Widen(C.Format), C.Arguments, Expected, Size);
      }
    }
  }
}

TEST(FormatToBuffer, HugeWidthFillsTheLargestBuffer) {
  // One character less than the largest accepted size, which leaves the last place for the
  // terminator.
  std::u16string Spaces(MaxTextLength - 1, u' ');
  for (UINT32 Flags : AllCombinations) {
    CheckAtSize(Flags, u"%*d", {{AllOnes, 42}}, Spaces, MaxTextLength);
  }
}

TEST(FormatEngine, RefusesAndLeavesTheBufferUntouched) {
  // One character over the longest accepted format. The terminators are added afterwards so that
  // both remain proper strings, refused for their length alone.
  const std::vector<UINT8> LongAscii(MaxTextLength + 1, 'a');
  std::vector<UINT8> LongAsciiFormat(LongAscii);
  LongAsciiFormat.push_back(0);
  std::vector<CHAR16> LongUcs2Format(MaxTextLength + 1, u'a');
  LongUcs2Format.push_back(0);
  struct Refusal {
    int Line;
    bool NullBuffer;
    UINTN Size;
    UINT32 Flags;
    const void *Format;
  };
  // Each row breaks one rule: size zero, size above MaxTextLength, null buffer, null format, or a
  // format that is too long. AllOnes comes with two-byte output because doubling it to a byte
  // count would overflow.
  const Refusal Cases[] = {
      {__LINE__, false, 0, 0, "x"},
      {__LINE__, false, MaxTextLength + 1, 0, "x"},
      {__LINE__, false, AllOnes, BothUcs2, u"x"},
      {__LINE__, true, 8, 0, "x"},
      {__LINE__, false, 8, 0, nullptr},
      {__LINE__, false, 8, 0, LongAsciiFormat.data()},
      {__LINE__, false, 8, BothUcs2, LongUcs2Format.data()},
  };
  for (const Refusal &C : Cases) {
    SCOPED_TRACE(testing::Message() << "line " << C.Line);
    // Far smaller than some of the sizes passed, which is acceptable only because a refused call
    // must not write at all.
    std::vector<UINT8> Memory(64, GuardFill);
    VOID *Buffer = C.NullBuffer ? nullptr : Memory.data() + GuardBytes;
    EXPECT_EQ(FormatToBuffer(Buffer, C.Size, C.Flags, C.Format), 0u);
    // A count of 0 is also what an empty text returns, so only the unchanged memory proves the
    // refusal: an empty text would have stored a terminator.
    EXPECT_EQ(Memory, std::vector<UINT8>(64, GuardFill));
  }
}

TEST(FormatEngine, AcceptsFormatAndBufferOfTheLargestSize) {
  // Exactly at the limit, where one character more is refused. At size 16 it is cut to 15
  // characters, and at MaxTextLength it still loses one to the terminator.
  const std::u16string Text(MaxTextLength, u'a');
  for (UINT32 Flags : AllCombinations) {
    CheckAtSize(Flags, Text, {}, Text, 16);
    CheckAtSize(Flags, Text, {}, Text, MaxTextLength);
  }
}

TEST(FormatUcs2ToBuffer, HalvesTheByteSize) {
  struct SizeCase {
    int Line;
    UINTN Bytes;
    std::u16string Expected;
  };
  // The byte size is halved and rounded down: 9 bytes are 4 characters, three of text and a
  // terminator. An odd size just above twice MaxTextLength still rounds down to the limit and is
  // accepted.
  const SizeCase Cases[] = {
      {__LINE__, 128, u"\\BIOS_090507.cap"},
      {__LINE__, 9, u"\\BI"},           // 4 characters
      {__LINE__, 3, u""},               // 1 character: only the terminator
      {__LINE__, 1, u""},               // 0 characters: refused
      {__LINE__, 2 * MaxTextLength + 1, u"\\BIOS_090507.cap"},
  };
  for (const SizeCase &C : Cases) {
    SCOPED_TRACE(testing::Message() << "line " << C.Line);
    // Eight units lie before the buffer and 72 from its start on. The largest size in the table
    // claims more than that, so the engine may touch only the text and its terminator.
    std::vector<CHAR16> Memory(80, 0xA5A5);
    CHAR16 *Buffer = Memory.data() + 8;
    UINTN Count = FormatUcs2ToBuffer(Buffer, C.Bytes, u"\\BIOS_%02d%02d%02d.cap", 9, 5, 7);
    ASSERT_EQ(Count, C.Expected.size());
    std::vector<CHAR16> Wanted(80, 0xA5A5);
    std::copy(C.Expected.begin(), C.Expected.end(), Wanted.begin() + 8);
    // Below 2 bytes not even the terminator fits, so the call has to leave the memory alone.
    if (C.Bytes >= 2) Wanted[8 + Count] = 0;
    EXPECT_EQ(Memory, Wanted);
  }
  // One unit is enough, as the size halves to MaxTextLength + 1 and the call must be refused
  // before it stores anything.
  CHAR16 Untouched = 0xA5A5;
  EXPECT_EQ(FormatUcs2ToBuffer(&Untouched, 2 * MaxTextLength + 2, u"x"), 0u);
  EXPECT_EQ(Untouched, 0xA5A5);
}

TEST(FillCharacters, StopsAtTheEndAndIgnoresCountsBelowOne) {
  struct FillCase {
    int Line;
    INTN Count;
    CHAR16 Character;
    UINTN CharacterSize;
    UINTN Room;  // bytes from the position to the end
    std::vector<UINT8> Stored;
  };
  // Room limits the count: 5 characters into 2 bytes stores two. With one-byte characters 0x1234
  // stores only 0x34. INT64_MAX two-byte characters would overflow if turned into bytes, yet must
  // stop after the two that fit. Zero and negative counts store nothing.
  const FillCase Cases[] = {
      {__LINE__, 3, u'x', 1, 8, {'x', 'x', 'x'}},
      {__LINE__, 2, 0x1234, 2, 8, {0x34, 0x12, 0x34, 0x12}},
      {__LINE__, 2, 0x1234, 1, 8, {0x34, 0x34}},
      {__LINE__, 5, u'x', 1, 2, {'x', 'x'}},
      {__LINE__, INT64_MAX, u'x', 2, 4, {'x', 0, 'x', 0}},
      {__LINE__, 3, u'x', 1, 0, {}},
      {__LINE__, 0, u'x', 1, 8, {}},
      {__LINE__, -1, u'x', 1, 8, {}},
      {__LINE__, INT64_MIN, u'x', 1, 8, {}},
  };
  for (const FillCase &C : Cases) {
    SCOPED_TRACE(testing::Message() << "line " << C.Line);
    std::vector<UINT8> Memory(8, GuardFill);
    UINT8 *End = FillCharacters(Memory.data(), Memory.data() + C.Room, C.Count, C.Character, C.CharacterSize);
    // The result points just past the last byte stored, or to the start when nothing was.
    EXPECT_EQ(End, Memory.data() + C.Stored.size());
    // The rest must keep its fill, which also shows that this routine adds no terminator.
    std::vector<UINT8> Wanted(8, GuardFill);
    std::copy(C.Stored.begin(), C.Stored.end(), Wanted.begin());
    EXPECT_EQ(Memory, Wanted);
  }
}

}  // namespace
