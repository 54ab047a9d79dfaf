// SPDX-License-Identifier: BSD-2-Clause
#include "support/text_readers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The largest UINT64. The scanners deliver it on overflow, and the length test passes it as a
// maximum that no text reaches.
constexpr UINT64 AllOnes = 0xFFFFFFFFFFFFFFFFULL;
// Preset for scan results. Zero would not do, since a text without digits yields 0 and could not
// be told from a value left unwritten.
constexpr UINT64 UnwrittenValue = 0x5A5A5A5A5A5A5A5AULL;
constexpr UINT8 Pattern = 0xA5;  // fills destinations that must stay untouched

using Scanner = EFI_STATUS (*)(const CHAR16 *, const CHAR16 **, UINT64 *);

// A heap copy of exactly these characters, so AddressSanitizer reports any
// read beyond them.
std::unique_ptr<CHAR16[]> ExactCopy(std::u16string_view Characters) {
  // An empty view gives an array of no elements: the pointer is not null, yet reading even its
  // first character is out of bounds.
  std::unique_ptr<CHAR16[]> Copy(new CHAR16[Characters.size()]);
  std::copy(Characters.begin(), Characters.end(), Copy.get());
  return Copy;
}

// The text and its NUL with nothing readable after it.
std::unique_ptr<CHAR16[]> Terminated(std::u16string_view Text) {
  std::u16string WithNul(Text);
  WithNul.push_back(0);
  return ExactCopy(WithNul);
}

// Tests compare the whole vector with a second one built the same way, so a byte written past the
// expected ones shows up as well as a missing one.
std::vector<UINT8> Patterned(size_t Size) { return std::vector<UINT8>(Size, Pattern); }

TEST(CompareText, DifferenceOfTheFirstUnequalCharacters) {
  struct Case {
    int Line;
    const char16_t *First;
    const char16_t *Second;
    INTN Expected;
  };
  // The shorter text ends in its NUL, which counts as 0: Sata against SataX gives 0 - 88 = -88.
  // Case matters, so s against S gives 115 - 83 = 32. The 0xFFFF rows expect 65535 - 97 = 65438
  // and its negative; characters taken as signed 16-bit would give -98 and 98.
  const Case Cases[] = {
      {__LINE__, u"", u"", 0},
      {__LINE__, u"Sata", u"Sata", 0},
      {__LINE__, u"Sata", u"SataX", -INTN{u'X'}},
      {__LINE__, u"SataX", u"Sata", INTN{u'X'}},
      {__LINE__, u"sata", u"Sata", INTN{u's'} - u'S'},
      {__LINE__, u"\xFFFF", u"a", 0xFFFF - INTN{u'a'}},  // characters compare unsigned
      {__LINE__, u"a", u"\xFFFF", INTN{u'a'} - 0xFFFF},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(testing::Message() << "row at line " << C.Line);
    auto First = Terminated(C.First);
    auto Second = Terminated(C.Second);
    EXPECT_EQ(CompareText(First.get(), Second.get()), C.Expected);
  }
}

TEST(HexDigitValue, EveryDigitInBothCases) {
  struct Case {
    int Line;
    const char16_t *Digits;
    UINTN FirstValue;
  };
  const Case Cases[] = {
      {__LINE__, u"0123456789", 0},
      {__LINE__, u"ABCDEF", 10},
      {__LINE__, u"abcdef", 10},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(testing::Message() << "row at line " << C.Line);
    // The position in the row gives the expected value: C is at index 2 of a row that starts at
    // 10, so it must read as 12.
    for (UINTN Index = 0; C.Digits[Index] != 0; ++Index) {
      EXPECT_EQ(HexDigitValue(C.Digits[Index]), C.FirstValue + Index) << "digit " << Index;
    }
  }
}

TEST(BoundedTextLength, StopsAtTheNulOrTheMaximumWithoutReadingFurther) {
  struct Case {
    int Line;
    std::u16string_view Readable;  // all that lies in memory; a NUL only where written
    UINT64 MaxCount;
    UINT64 Expected;
  };
  // The view lengths are written out because a view made from a bare literal stops before its NUL.
  // With 7 readable characters the NUL at index 6 ends the count; with a maximum of 6 the maximum
  // does. In the rows without a NUL, one read at the maximum itself would already leave the block.
  const Case Cases[] = {
      {__LINE__, {u"abcdef", 7}, 10, 6},
      {__LINE__, {u"abcdef", 7}, 6, 6},
      {__LINE__, {u"abcdef", 7}, AllOnes, 6},
      {__LINE__, {u"abc", 3}, 3, 3},  // no NUL within reach
      {__LINE__, {u"", 1}, 5, 0},
      {__LINE__, {u"", 0}, 0, 0},  // nothing readable at all
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(testing::Message() << "row at line " << C.Line);
    auto Text = ExactCopy(C.Readable);
    EXPECT_EQ(BoundedTextLength(Text.get(), C.MaxCount), C.Expected);
  }
  // A null text counts as empty even though the maximum is not 0.
  EXPECT_EQ(BoundedTextLength(nullptr, 10), 0u);
}

struct ScanCase {
  int Line;
  const char16_t *Text;
  EFI_STATUS Status;
  UINT64 Value;
  ptrdiff_t End;  // index where the scan stopped
};

// Fits rows that succeed or overflow, since both write a value and an end. A refused call writes
// neither and would fail here, so refusals have tests of their own.
void ExpectScans(Scanner Scan, const std::vector<ScanCase> &Cases) {
  for (const ScanCase &C : Cases) {
    SCOPED_TRACE(testing::Message() << "row at line " << C.Line);
    auto Text = Terminated(C.Text);
    // Starts as null so that an end left unwritten is caught before it is used in the pointer
    // subtraction below.
    const CHAR16 *End = nullptr;
    UINT64 Value = UnwrittenValue;
    EXPECT_EQ(Scan(Text.get(), &End, &Value), C.Status);
    EXPECT_EQ(Value, C.Value);
    ASSERT_NE(End, nullptr);
    EXPECT_EQ(End - Text.get(), C.End);
    // The end position is optional and does not change the result.
    UINT64 Again = UnwrittenValue;
    EXPECT_EQ(Scan(Text.get(), nullptr, &Again), C.Status);
    EXPECT_EQ(Again, C.Value);
  }
}

// In the first row two blanks and two zeros are skipped, 4 and 2 are read, and the scan stops at
// index 6 on the a. A text without digits is no error: it succeeds with 0 and the end at the
// start, so a caller that needs a number has to compare the end with the start.
TEST(ScanDecimal, ValueStatusAndEndPosition) {
  // On overflow the end is the digit that no longer fits. For 18446744073709551616 the first 19
  // digits give 1844674407370955161; ten times that plus 6 is one more than 64 bits hold, so the
  // scan stops at index 19. In the 21-digit row the first 20 digits still fit, hence index 20.
  ExpectScans(ScanDecimal, {
      {__LINE__, u"  0042abc", EFI_SUCCESS, 42, 6},
      {__LINE__, u"", EFI_SUCCESS, 0, 0},
      {__LINE__, u"abc", EFI_SUCCESS, 0, 0},
      {__LINE__, u" \t 000", EFI_SUCCESS, 0, 6},
      {__LINE__, u"0 1", EFI_SUCCESS, 0, 1},  // blanks are skipped only before the zeros
      {__LINE__, u"\t7 8", EFI_SUCCESS, 7, 2},
      {__LINE__, u"-5", EFI_SUCCESS, 0, 0},
      {__LINE__, u"12x3", EFI_SUCCESS, 12, 2},
      {__LINE__, u"\xFF11", EFI_SUCCESS, 0, 0},  // a full-width digit is not a digit
      {__LINE__, u"18446744073709551615", EFI_SUCCESS, AllOnes, 20},
      {__LINE__, u"00018446744073709551615!", EFI_SUCCESS, AllOnes, 23},
      {__LINE__, u"18446744073709551616", EFI_UNSUPPORTED, AllOnes, 19},
      {__LINE__, u"18446744073709551620", EFI_UNSUPPORTED, AllOnes, 19},
      {__LINE__, u"184467440737095516150", EFI_UNSUPPORTED, AllOnes, 20},
      {__LINE__, u"99999999999999999999", EFI_UNSUPPORTED, AllOnes, 19},
  });
}

// An x is taken as a prefix only straight after leading zeros, one or more of them. So 00x1F reads
// 0x1F and ends at 5, while 1x2 stops at the x with 1, and x12 has no number. After 0x the scan
// needs no digit: it succeeds with 0 and the end behind the x.
TEST(ScanHex, ValueStatusAndEndPosition) {
  // Sixteen significant digits fill 64 bits and a seventeenth overflows, which is why the overflow
  // rows end at index 16. Leading zeros and the prefix do not count: 2 + 4 zeros + 16 digits end
  // at 22.
  ExpectScans(ScanHex, {
      {__LINE__, u"0x1F", EFI_SUCCESS, 0x1F, 4},
      {__LINE__, u"0X1f", EFI_SUCCESS, 0x1F, 4},
      {__LINE__, u"001F", EFI_SUCCESS, 0x1F, 4},
      {__LINE__, u"  1F", EFI_SUCCESS, 0x1F, 4},
      {__LINE__, u"00x1F", EFI_SUCCESS, 0x1F, 5},
      {__LINE__, u"\t0X00ff ", EFI_SUCCESS, 0xFF, 7},
      {__LINE__, u"aBcDeF", EFI_SUCCESS, 0xABCDEF, 6},
      {__LINE__, u"0x", EFI_SUCCESS, 0, 2},
      {__LINE__, u"0xx", EFI_SUCCESS, 0, 2},
      {__LINE__, u"0x 1", EFI_SUCCESS, 0, 2},
      {__LINE__, u"x12", EFI_SUCCESS, 0, 0},
      {__LINE__, u"X12", EFI_SUCCESS, 0, 0},
      {__LINE__, u"  x12", EFI_SUCCESS, 0, 0},  // end stays at the start, before the blanks
      {__LINE__, u"1x2", EFI_SUCCESS, 1, 1},
      {__LINE__, u" 0 x", EFI_SUCCESS, 0, 2},
      {__LINE__, u"0", EFI_SUCCESS, 0, 1},
      {__LINE__, u"", EFI_SUCCESS, 0, 0},
      {__LINE__, u"g1", EFI_SUCCESS, 0, 0},
      {__LINE__, u"FFFFFFFFFFFFFFFF", EFI_SUCCESS, AllOnes, 16},
      {__LINE__, u"0x0000FFFFFFFFFFFFFFFFz", EFI_SUCCESS, AllOnes, 22},
      {__LINE__, u"FFFFFFFFFFFFFFFFF", EFI_UNSUPPORTED, AllOnes, 16},
      {__LINE__, u"10000000000000000", EFI_UNSUPPORTED, AllOnes, 16},
  });
}

TEST(Scanners, RefusalsWriteNeitherValueNorEnd) {
  struct Case {
    int Line;
    Scanner Scan;
  };
  const Case Cases[] = {{__LINE__, ScanDecimal}, {__LINE__, ScanHex}};
  // An address outside the scanned text, so an end that was left alone differs from any position a
  // scan could have stored.
  const CHAR16 Marker[] = u"m";
  for (const Case &C : Cases) {
    SCOPED_TRACE(testing::Message() << "row at line " << C.Line);
    const CHAR16 *End = Marker;
    UINT64 Value = UnwrittenValue;
    EXPECT_EQ(C.Scan(nullptr, &End, &Value), EFI_INVALID_PARAMETER);
    EXPECT_EQ(End, Marker);
    EXPECT_EQ(Value, UnwrittenValue);
    // The text is valid here and only the value pointer is missing. The end must still stay as it
    // was, although it could have been delivered.
    EXPECT_EQ(C.Scan(u"12", &End, nullptr), EFI_INVALID_PARAMETER);
    EXPECT_EQ(End, Marker);
  }
}

TEST(Scanners, LengthLimitCountsTheWholeText) {
  struct Case {
    int Line;
    std::u16string Text;
    EFI_STATUS Status;
    ptrdiff_t End;
  };
  // The rows come in pairs, one exactly at MaxTextLength and one a character longer. In the second
  // pair the number ends at index 1 and only blanks follow, so it is the characters after the
  // number that push the text over the limit.
  const Case Cases[] = {
      {__LINE__, std::u16string(MaxTextLength - 1, u'0') + u"7", EFI_SUCCESS, MaxTextLength},
      {__LINE__, std::u16string(MaxTextLength, u'0') + u"7", EFI_INVALID_PARAMETER, 0},
      {__LINE__, u"7" + std::u16string(MaxTextLength - 1, u' '), EFI_SUCCESS, 1},
      {__LINE__, u"7" + std::u16string(MaxTextLength, u' '), EFI_INVALID_PARAMETER, 0},
  };
  // One table serves both scanners because zeros, a single 7 and blanks read the same in decimal
  // and hex.
  for (Scanner Scan : {ScanDecimal, ScanHex}) {
    for (const Case &C : Cases) {
      SCOPED_TRACE(testing::Message() << "row at line " << C.Line << (Scan == ScanHex ? " (hex)" : " (decimal)"));
      const CHAR16 *End = nullptr;
      UINT64 Value = UnwrittenValue;
      EXPECT_EQ(Scan(C.Text.c_str(), &End, &Value), C.Status);
      if (C.Status == EFI_SUCCESS) {
        EXPECT_EQ(Value, 7u);
        EXPECT_EQ(End - C.Text.c_str(), C.End);
      } else {
        // Refused for length, the text still holds a readable 7, so unchanged presets show that
        // nothing is delivered before the whole text is measured.
        EXPECT_EQ(Value, UnwrittenValue);
        EXPECT_EQ(End, nullptr);
      }
    }
  }
}

// The whole text is measured however the reading ends, overflow included.
TEST(Scanners, OverLongTextIsRefusedWhereverTheReadingStops) {
  struct Case {
    int Line;
    Scanner Scan;
    std::u16string Text;
  };
  // The blanks alone reach the limit, so a single character before them makes the text too long.
  const std::u16string Blanks(MaxTextLength, u' ');
  // The readings stop by decimal overflow, by hex overflow, at an x with no number read, and after
  // an ordinary digit. All must give EFI_INVALID_PARAMETER: for the first two, the length takes
  // precedence over the EFI_UNSUPPORTED of an overflow.
  const Case Cases[] = {
      {__LINE__, ScanDecimal, u"99999999999999999999999" + Blanks},
      {__LINE__, ScanHex, u"FFFFFFFFFFFFFFFFF" + Blanks},
      {__LINE__, ScanHex, u"x12" + Blanks},
      {__LINE__, ScanDecimal, u"7" + Blanks},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(testing::Message() << "row at line " << C.Line);
    const CHAR16 *End = nullptr;
    UINT64 Value = UnwrittenValue;
    EXPECT_EQ(C.Scan(C.Text.c_str(), &End, &Value), EFI_INVALID_PARAMETER);
    EXPECT_EQ(Value, UnwrittenValue);
    EXPECT_EQ(End, nullptr);
  }
}

TEST(ParseHexValue, ReadsAsScanHex) {
  struct Case {
    int Line;
    std::u16string Text;
    UINT64 Expected;
  };
  // Only a value comes back, so a caller cannot tell some outcomes apart: an overflow looks like
  // sixteen F digits, and an over-long or null text looks like a plain 0.
  const Case Cases[] = {
      {__LINE__, u"0x1F", 0x1F},
      {__LINE__, u" 1Fz", 0x1F},
      {__LINE__, u"x1F", 0},
      {__LINE__, u"", 0},
      {__LINE__, u"FFFFFFFFFFFFFFFF", AllOnes},
      {__LINE__, u"FFFFFFFFFFFFFFFFF", AllOnes},  // overflow
      {__LINE__, std::u16string(MaxTextLength - 1, u'0') + u"F", 0xF},
      {__LINE__, std::u16string(MaxTextLength, u'0') + u"F", 0},  // over the limit
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(testing::Message() << "row at line " << C.Line);
    EXPECT_EQ(ParseHexValue(C.Text.c_str()), C.Expected);
  }
  EXPECT_EQ(ParseHexValue(nullptr), 0u);
}

TEST(ParseHexBytes, StatusAndBytesWritten) {
  struct Case {
    int Line;
    const char16_t *Text;
    UINTN DigitCount;
    UINTN DestinationSize;  // at most the 8 bytes the test provides
    EFI_STATUS Status;
    std::vector<UINT8> Bytes;  // written on success; the rest keeps the pattern
  };
  // The parameters are judged before the digits: an odd or too large count first, then the room,
  // where 4 digits need 2 bytes. A bad digit writes nothing at all, so 0A1g does not leave 0x0A
  // behind. A NUL within the count is a bad digit like any other, and a count of 0 succeeds even
  // with no room.
  const Case Cases[] = {
      {__LINE__, u"0A1b", 4, 8, EFI_SUCCESS, {0x0A, 0x1B}},
      {__LINE__, u"0A1b", 4, 2, EFI_SUCCESS, {0x0A, 0x1B}},
      {__LINE__, u"fFaA09", 6, 8, EFI_SUCCESS, {0xFF, 0xAA, 0x09}},
      {__LINE__, u"0A1bzz", 4, 8, EFI_SUCCESS, {0x0A, 0x1B}},  // later characters are not looked at
      {__LINE__, u"0A1b", 2, 8, EFI_SUCCESS, {0x0A}},
      {__LINE__, u"", 0, 8, EFI_SUCCESS, {}},
      {__LINE__, u"zz", 0, 0, EFI_SUCCESS, {}},
      {__LINE__, u"0A1b", 3, 8, EFI_INVALID_PARAMETER, {}},
      {__LINE__, u"0A1b", 5, 1, EFI_INVALID_PARAMETER, {}},  // odd count is refused before the size
      {__LINE__, u"0A1b", MaxTextLength + 2, 8, EFI_INVALID_PARAMETER, {}},
      {__LINE__, u"0A1b", 4, 1, EFI_BUFFER_TOO_SMALL, {}},
      {__LINE__, u"0A1b", 4, 0, EFI_BUFFER_TOO_SMALL, {}},
      {__LINE__, u"0A", 4, 8, EFI_UNSUPPORTED, {}},
      {__LINE__, u"", 2, 8, EFI_UNSUPPORTED, {}},
      {__LINE__, u"0A1g", 4, 8, EFI_UNSUPPORTED, {}},
      {__LINE__, u"g0A1", 4, 8, EFI_UNSUPPORTED, {}},
      {__LINE__, u"0A 1b", 4, 8, EFI_UNSUPPORTED, {}},
      {__LINE__, u"0x1b", 4, 8, EFI_UNSUPPORTED, {}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(testing::Message() << "row at line " << C.Line);
    auto Text = Terminated(C.Text);
    std::vector<UINT8> Destination = Patterned(8);
    // The stated size may be less than the 8 bytes really there, so a write beyond it changes the
    // pattern instead of leaving the buffer.
    EXPECT_EQ(ParseHexBytes(Text.get(), C.DigitCount, Destination.data(), C.DestinationSize), C.Status);
    std::vector<UINT8> Expected = Patterned(8);
    std::copy(C.Bytes.begin(), C.Bytes.end(), Expected.begin());
    EXPECT_EQ(Destination, Expected);
  }
}

TEST(ParseHexBytes, NullPointersAreRefused) {
  std::vector<UINT8> Destination = Patterned(2);
  EXPECT_EQ(ParseHexBytes(nullptr, 2, Destination.data(), Destination.size()), EFI_INVALID_PARAMETER);
  EXPECT_EQ(ParseHexBytes(u"0A", 2, nullptr, 2), EFI_INVALID_PARAMETER);
  // A null destination is refused even when no digits are asked for and nothing would be written.
  EXPECT_EQ(ParseHexBytes(u"", 0, nullptr, 0), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Destination, Patterned(2));
}

TEST(ParseHexBytes, DigitCountLimit) {
  std::u16string Digits(MaxTextLength, u'F');
  // One byte more than the digits fill. Its pattern must survive the first call, and it gives the
  // second call enough room for two more digits.
  std::vector<UINT8> Destination = Patterned(MaxTextLength / 2 + 1);
  EXPECT_EQ(ParseHexBytes(Digits.c_str(), MaxTextLength, Destination.data(), Destination.size()), EFI_SUCCESS);
  std::vector<UINT8> Expected(MaxTextLength / 2, 0xFF);
  Expected.push_back(Pattern);
  EXPECT_EQ(Destination, Expected);

  // Adding two digits keeps the count even and the destination still large enough, so the limit is
  // the only reason left to refuse.
  Digits += u"FF";
  Destination = Patterned(MaxTextLength / 2 + 1);
  EXPECT_EQ(ParseHexBytes(Digits.c_str(), MaxTextLength + 2, Destination.data(), Destination.size()),
            EFI_INVALID_PARAMETER);
  EXPECT_EQ(Destination, Patterned(MaxTextLength / 2 + 1));
}

TEST(ParseHexBytes, DigitCountBeyondTheTextStopsAtItsNul) {
  auto Text = Terminated(u"0A1b");
  // Large enough for the full count, so the size check passes and the NUL after four digits
  // decides the result.
  std::vector<UINT8> Destination = Patterned(MaxTextLength / 2);
  EXPECT_EQ(ParseHexBytes(Text.get(), MaxTextLength, Destination.data(), Destination.size()), EFI_UNSUPPORTED);
  EXPECT_EQ(Destination, Patterned(MaxTextLength / 2));
}

TEST(ParseHexBytes, DigitsThatFillTheTextNeedNoNul) {
  // The block ends right after the last digit. Looking for a NUL, or measuring the text first,
  // would read outside it.
  auto Digits = ExactCopy(u"0A1b");
  UINT8 Destination[2];
  EXPECT_EQ(ParseHexBytes(Digits.get(), 4, Destination, sizeof(Destination)), EFI_SUCCESS);
  EXPECT_EQ(Destination[0], 0x0A);
  EXPECT_EQ(Destination[1], 0x1B);
}

TEST(ParseGuidText, InMemoryLayoutOrNothingWritten) {
  using Bytes = std::array<UINT8, 16>;
  // The first three groups are stored low byte first, so 1C2B04A1 becomes A1 04 2B 1C and 2C42
  // becomes 42 2C. The last two groups keep the order of the text.
  const Bytes Protocol = {0xA1, 0x04, 0x2B, 0x1C, 0x42, 0x2C, 0x3B, 0x4D,
                          0xD0, 0x80, 0x6A, 0x65, 0x33, 0x50, 0x05, 0xE4};
  struct Case {
    int Line;
    const char16_t *Text;
    EFI_STATUS Status;
    Bytes Expected;  // on success
  };
  // Reading ends after the 36 characters of the GUID, so a closing brace or other text behind it
  // is accepted, while an opening brace is not. The hyphens must stand at their exact places:
  // moving one forward by a character is refused although all digits are there.
  const Case Cases[] = {
      {__LINE__, u"1C2B04A1-2C42-4D3B-D080-6A65335005E4", EFI_SUCCESS, Protocol},
      {__LINE__, u"1c2b04a1-2c42-4d3b-d080-6a65335005e4", EFI_SUCCESS, Protocol},
      {__LINE__, u"1C2B04A1-2C42-4D3B-D080-6A65335005E4}x", EFI_SUCCESS, Protocol},
      {__LINE__, u"00000000-0000-0000-0000-000000000000", EFI_SUCCESS, {}},
      {__LINE__, u"{1C2B04A1-2C42-4D3B-D080-6A65335005E4}", EFI_UNSUPPORTED, {}},
      {__LINE__, u"1C2B04A12C42-4D3B-D080-6A65335005E4", EFI_UNSUPPORTED, {}},
      {__LINE__, u"1C2B04A1-2C424D3B-D080-6A65335005E4", EFI_UNSUPPORTED, {}},
      {__LINE__, u"1C2B04A1-2C42-4D3BD080-6A65335005E4", EFI_UNSUPPORTED, {}},
      {__LINE__, u"1C2B04A1-2C42-4D3B-D0806A65335005E4", EFI_UNSUPPORTED, {}},
      {__LINE__, u"1C2B04A1:2C42-4D3B-D080-6A65335005E4", EFI_UNSUPPORTED, {}},
      {__LINE__, u"1C2B04A-12C42-4D3B-D080-6A65335005E4", EFI_UNSUPPORTED, {}},
      {__LINE__, u"1C2B04G1-2C42-4D3B-D080-6A65335005E4", EFI_UNSUPPORTED, {}},
      {__LINE__, u"1C2B04A1-2C42-4D3B-D080-6A65335005 4", EFI_UNSUPPORTED, {}},
      {__LINE__, u"1C2B04A1-2C42-4D3B-D080-6A65335005E", EFI_UNSUPPORTED, {}},
      {__LINE__, u"1C2B04A1-2C42", EFI_UNSUPPORTED, {}},
      {__LINE__, u"1C2B04A1", EFI_UNSUPPORTED, {}},
      {__LINE__, u"", EFI_UNSUPPORTED, {}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(testing::Message() << "row at line " << C.Line);
    auto Text = Terminated(C.Text);
    Bytes Destination;
    Destination.fill(Pattern);
    EXPECT_EQ(ParseGuidText(Text.get(), reinterpret_cast<EFI_GUID *>(Destination.data())), C.Status);
    Bytes Expected;
    Expected.fill(Pattern);
    // A refused row keeps the pattern as its expectation; the empty Expected in the table is not
    // used for it.
    if (C.Status == EFI_SUCCESS) Expected = C.Expected;
    EXPECT_EQ(Destination, Expected);
  }
}

TEST(ParseGuidText, FieldsHoldTheGroupsAsNumbers) {
  EFI_GUID Guid;
  // The byte layout test reads this same text. Both hold together only where integers are stored
  // low byte first. A failure ends the test here, since the fields below would then be unset.
  ASSERT_EQ(ParseGuidText(u"1C2B04A1-2C42-4D3B-D080-6A65335005E4", &Guid), EFI_SUCCESS);
  EXPECT_EQ(Guid.Data1, 0x1C2B04A1u);
  EXPECT_EQ(Guid.Data2, 0x2C42u);
  EXPECT_EQ(Guid.Data3, 0x4D3Bu);
  const UINT8 Data4[] = {0xD0, 0x80, 0x6A, 0x65, 0x33, 0x50, 0x05, 0xE4};
  EXPECT_EQ(memcmp(Guid.Data4, Data4, sizeof(Data4)), 0);
}

TEST(StructuredReaders, NullPointersAreRefusedAndNothingIsWritten) {
  std::array<UINT8, 16> Destination;
  Destination.fill(Pattern);
  // One snapshot covers all six calls, so a stray write by any of the three readers shows in the
  // final comparison. Each call has just one null argument, which leaves no other reason to
  // refuse.
  const std::array<UINT8, 16> Untouched = Destination;
  EXPECT_EQ(ParseGuidText(nullptr, reinterpret_cast<EFI_GUID *>(Destination.data())), EFI_INVALID_PARAMETER);
  EXPECT_EQ(ParseGuidText(u"1C2B04A1-2C42-4D3B-D080-6A65335005E4", nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(ParseIpv4Text(nullptr, Destination.data()), EFI_INVALID_PARAMETER);
  EXPECT_EQ(ParseIpv4Text(u"1.2.3.4", nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(ParseIpv6Text(nullptr, Destination.data()), EFI_INVALID_PARAMETER);
  EXPECT_EQ(ParseIpv6Text(u"::1", nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Destination, Untouched);
}

// The text is a std::u16string rather than a literal pointer so that rows can be built around
// MaxTextLength.
struct Ipv4Case {
  int Line;
  std::u16string Text;
  EFI_STATUS Status;
  std::array<UINT8, 4> Expected;  // on success
};

void ExpectIpv4Reads(const std::vector<Ipv4Case> &Cases) {
  for (const Ipv4Case &C : Cases) {
    SCOPED_TRACE(testing::Message() << "row at line " << C.Line);
    auto Text = Terminated(C.Text);
    std::array<UINT8, 4> Address;
    Address.fill(Pattern);
    EXPECT_EQ(ParseIpv4Text(Text.get(), Address.data()), C.Status);
    std::array<UINT8, 4> Expected;
    Expected.fill(Pattern);
    if (C.Status == EFI_SUCCESS) Expected = C.Expected;
    EXPECT_EQ(Address, Expected);
  }
}

TEST(ParseIpv4Text, AddressOrNothingWritten) {
  // Zeros in front do not make a number octal: 001 is 1. Blanks are refused before a number,
  // although ScanDecimal alone would skip them. After the fourth number, each slash followed by a
  // digit starts a prefix length that must be at most 32, so /099 fails as 99. The prefix lengths
  // are checked but not returned, and anything else after the address ends the reading with
  // success.
  ExpectIpv4Reads({
      {__LINE__, u"192.168.0.1", EFI_SUCCESS, {0xC0, 0xA8, 0x00, 0x01}},
      {__LINE__, u"192.168.000.001/24", EFI_SUCCESS, {0xC0, 0xA8, 0x00, 0x01}},
      {__LINE__, u"0.0.0.0", EFI_SUCCESS, {0, 0, 0, 0}},
      {__LINE__, u"255.255.255.255", EFI_SUCCESS, {255, 255, 255, 255}},
      {__LINE__, u"0001.2.3.4", EFI_SUCCESS, {1, 2, 3, 4}},
      {__LINE__, u"1.2.3.4/", EFI_SUCCESS, {1, 2, 3, 4}},
      {__LINE__, u"1.2.3.4/32", EFI_SUCCESS, {1, 2, 3, 4}},
      {__LINE__, u"1.2.3.4/24/8", EFI_SUCCESS, {1, 2, 3, 4}},
      {__LINE__, u"1.2.3.4/24/8/0/32/", EFI_SUCCESS, {1, 2, 3, 4}},
      {__LINE__, u"1.2.3.4//99", EFI_SUCCESS, {1, 2, 3, 4}},  // a '/' without a digit ends the reading
      {__LINE__, u"1.2.3.4/x", EFI_SUCCESS, {1, 2, 3, 4}},
      {__LINE__, u"1.2.3.4.5", EFI_SUCCESS, {1, 2, 3, 4}},
      {__LINE__, u"1.2.3.4 rest", EFI_SUCCESS, {1, 2, 3, 4}},
      {__LINE__, u"1.2.3.4/33", EFI_UNSUPPORTED, {}},
      {__LINE__, u"1.2.3.4/099", EFI_UNSUPPORTED, {}},
      {__LINE__, u"1.2.3.4/24/33", EFI_UNSUPPORTED, {}},  // every prefix part is validated
      {__LINE__, u"1.2.3.4/8/16/24/33", EFI_UNSUPPORTED, {}},
      {__LINE__, u"1.2.3.4/18446744073709551616", EFI_UNSUPPORTED, {}},
      {__LINE__, u"256.1.1.1", EFI_UNSUPPORTED, {}},
      {__LINE__, u"1.2.3.256", EFI_UNSUPPORTED, {}},
      {__LINE__, u"1.2.3.18446744073709551616", EFI_UNSUPPORTED, {}},
      {__LINE__, u"1.2.3", EFI_UNSUPPORTED, {}},
      {__LINE__, u"1.2.3.", EFI_UNSUPPORTED, {}},
      {__LINE__, u"1..2.3", EFI_UNSUPPORTED, {}},
      {__LINE__, u"1.2.3.x", EFI_UNSUPPORTED, {}},
      {__LINE__, u"1,2,3,4", EFI_UNSUPPORTED, {}},
      {__LINE__, u" 1.2.3.4", EFI_UNSUPPORTED, {}},
      {__LINE__, u"1. 2.3.4", EFI_UNSUPPORTED, {}},
      {__LINE__, u"", EFI_UNSUPPORTED, {}},
  });
}

TEST(ParseIpv4Text, LongTexts) {
  // Repeats the two-character part as often as fits beside the 7 characters of the address, so the
  // text stays within MaxTextLength while holding as many prefix parts as possible.
  std::u16string Prefixes;
  while (Prefixes.size() + 2 <= MaxTextLength - 7) Prefixes += u"/1";
  // Seven characters plus MaxTextLength - 7 blanks are just allowed, and one blank more is not. In
  // the last row, dropping 4 characters makes room for the 3 of the bad prefix, so the length is
  // in order and the value 33 decides.
  ExpectIpv4Reads({
      {__LINE__, u"1.2.3.4" + std::u16string(MaxTextLength - 7, u' '), EFI_SUCCESS, {1, 2, 3, 4}},
      {__LINE__, u"1.2.3.4" + std::u16string(MaxTextLength - 6, u' '), EFI_INVALID_PARAMETER, {}},
      {__LINE__, u"1.2.3.4" + Prefixes, EFI_SUCCESS, {1, 2, 3, 4}},
      {__LINE__, u"1.2.3.4" + Prefixes.substr(4) + u"/33", EFI_UNSUPPORTED, {}},
  });
}

struct Ipv6Case {
  int Line;
  std::u16string Text;
  EFI_STATUS Status;
  // Numbers as written in the text, left to right. An empty list in a successful row means eight
  // zero groups.
  std::array<UINT16, 8> Groups;  // on success
};

void ExpectIpv6Reads(const std::vector<Ipv6Case> &Cases) {
  for (const Ipv6Case &C : Cases) {
    SCOPED_TRACE(testing::Message() << "row at line " << C.Line);
    auto Text = Terminated(C.Text);
    std::array<UINT8, 16> Address;
    Address.fill(Pattern);
    EXPECT_EQ(ParseIpv6Text(Text.get(), Address.data()), C.Status);
    std::array<UINT8, 16> Expected;
    Expected.fill(Pattern);
    if (C.Status == EFI_SUCCESS) {
      for (size_t Group = 0; Group < C.Groups.size(); ++Group) {
        // The address is stored high byte first whatever the machine's own order: group 0x0DB8
        // gives the bytes 0D B8.
        Expected[2 * Group] = static_cast<UINT8>(C.Groups[Group] >> 8);
        Expected[2 * Group + 1] = static_cast<UINT8>(C.Groups[Group]);
      }
    }
    EXPECT_EQ(Address, Expected);
  }
}

TEST(ParseIpv6Text, AddressOrNothingWritten) {
  // A double colon stands for the groups missing from eight: 2001:db8::1 has three, so five zeros
  // are filled in. It must stand for at least one, so eight groups beside it are refused, yet
  // after the eighth group reading is over and a trailing double colon is ignored. A group may
  // take four characters, counting zeros and the 0x, so 00001 fails while 0x1 passes. The prefix
  // length may have leading zeros, but unlike in IPv4 a slash needs a digit after it.
  ExpectIpv6Reads({
      {__LINE__, u"::", EFI_SUCCESS, {0, 0, 0, 0, 0, 0, 0, 0}},
      {__LINE__, u"::1", EFI_SUCCESS, {0, 0, 0, 0, 0, 0, 0, 1}},
      {__LINE__, u"2001:db8::1", EFI_SUCCESS, {0x2001, 0x0DB8, 0, 0, 0, 0, 0, 1}},
      {__LINE__, u"1:2:3:4:5:6:7:8", EFI_SUCCESS, {1, 2, 3, 4, 5, 6, 7, 8}},
      {__LINE__, u"1:2:3:4:5:6:7:8:", EFI_SUCCESS, {1, 2, 3, 4, 5, 6, 7, 8}},
      {__LINE__, u"1:2:3:4:5:6:7:8:9", EFI_SUCCESS, {1, 2, 3, 4, 5, 6, 7, 8}},
      {__LINE__, u"1:2:3:4:5:6:7:8::", EFI_SUCCESS, {1, 2, 3, 4, 5, 6, 7, 8}},
      {__LINE__, u"FFFF:ffff:AbCd::", EFI_SUCCESS, {0xFFFF, 0xFFFF, 0xABCD, 0, 0, 0, 0, 0}},
      {__LINE__, u"1:2:3:4:5:6:7::", EFI_SUCCESS, {1, 2, 3, 4, 5, 6, 7, 0}},
      {__LINE__, u"::2:3:4:5:6:7:8", EFI_SUCCESS, {0, 2, 3, 4, 5, 6, 7, 8}},
      {__LINE__, u"1:2::7:8", EFI_SUCCESS, {1, 2, 0, 0, 0, 0, 7, 8}},
      {__LINE__, u"1::/64", EFI_SUCCESS, {1, 0, 0, 0, 0, 0, 0, 0}},
      {__LINE__, u"1::/128", EFI_SUCCESS, {1, 0, 0, 0, 0, 0, 0, 0}},
      {__LINE__, u"1::/00128", EFI_SUCCESS, {1, 0, 0, 0, 0, 0, 0, 0}},
      {__LINE__, u"::/0", EFI_SUCCESS, {0, 0, 0, 0, 0, 0, 0, 0}},
      {__LINE__, u"1:2:3:4:5:6:7:8/64", EFI_SUCCESS, {1, 2, 3, 4, 5, 6, 7, 8}},
      {__LINE__, u"1::2/64:ignored", EFI_SUCCESS, {1, 0, 0, 0, 0, 0, 0, 2}},
      {__LINE__, u"1:::2", EFI_SUCCESS, {1, 0, 0, 0, 0, 0, 0, 0}},  // ends at the third colon
      {__LINE__, u":::", EFI_SUCCESS, {0, 0, 0, 0, 0, 0, 0, 0}},
      {__LINE__, u"::1 rest", EFI_SUCCESS, {0, 0, 0, 0, 0, 0, 0, 1}},
      {__LINE__, u"0x1::", EFI_SUCCESS, {1, 0, 0, 0, 0, 0, 0, 0}},  // ScanHex skips the x
      {__LINE__, u"0000::", EFI_SUCCESS, {0, 0, 0, 0, 0, 0, 0, 0}},
      {__LINE__, u":1::", EFI_UNSUPPORTED, {}},
      {__LINE__, u":", EFI_UNSUPPORTED, {}},
      {__LINE__, u"1::2::3", EFI_UNSUPPORTED, {}},
      {__LINE__, u"12345::", EFI_UNSUPPORTED, {}},
      {__LINE__, u"00001::", EFI_UNSUPPORTED, {}},
      {__LINE__, u"0x123::", EFI_UNSUPPORTED, {}},
      {__LINE__, u"1::FFFFFFFFFFFFFFFFF", EFI_UNSUPPORTED, {}},  // ScanHex overflow
      {__LINE__, u"1:2:3:4:5:6:7", EFI_UNSUPPORTED, {}},
      {__LINE__, u"1:2:", EFI_UNSUPPORTED, {}},
      {__LINE__, u"1:/64", EFI_UNSUPPORTED, {}},
      {__LINE__, u"::1:2:3:4:5:6:7:8", EFI_UNSUPPORTED, {}},
      {__LINE__, u"1:2:3:4:5:6:7::8", EFI_UNSUPPORTED, {}},
      {__LINE__, u"1::/129", EFI_UNSUPPORTED, {}},
      {__LINE__, u"1::/", EFI_UNSUPPORTED, {}},
      {__LINE__, u"1::/ 64", EFI_UNSUPPORTED, {}},
      {__LINE__, u"1::/18446744073709551616", EFI_UNSUPPORTED, {}},
      {__LINE__, u"g::", EFI_UNSUPPORTED, {}},
      {__LINE__, u" ::1", EFI_UNSUPPORTED, {}},
      {__LINE__, u"", EFI_UNSUPPORTED, {}},
  });
}

// The length counts from the first number on, as a scan there would count
// it; a text refused before any number is malformed, not over-long.
// Leading zeros do not count against a number's bound; a number too large for
// 64 bits is refused as any other over its bound.
TEST(ParseIpv4Text, NumbersAtTheirBounds) {
  ExpectIpv4Reads({
      {__LINE__, u"00000000000000000000000255.0.0.1", EFI_SUCCESS, {255, 0, 0, 1}},
      {__LINE__, u"99999999999999999999999.1.1.1", EFI_UNSUPPORTED, {}},
      {__LINE__, u"1.2.3.4/0000000000000000000032", EFI_SUCCESS, {1, 2, 3, 4}},
      {__LINE__, u"1.2.3.4/99999999999999999999999", EFI_UNSUPPORTED, {}},
      {__LINE__, u"1.2.3.4/32/33", EFI_UNSUPPORTED, {}},
  });
}

TEST(ParseIpv4Text, LengthCountsOnceTheFirstNumberIsRead) {
  const std::u16string Blanks(MaxTextLength, u' ');
  // In the first row no number is read, so the text is malformed whatever its length. Once the 1
  // is read, being too long outranks both the x and the prefix of 33. The last row is 9 characters
  // plus MaxTextLength - 9 blanks, just within the limit, so the 256 decides.
  ExpectIpv4Reads({
      {__LINE__, u"x" + Blanks, EFI_UNSUPPORTED, {}},
      {__LINE__, u"1.x" + Blanks, EFI_INVALID_PARAMETER, {}},
      {__LINE__, u"1.2.3.4/33" + Blanks, EFI_INVALID_PARAMETER, {}},
      {__LINE__, u"1.2.3.256" + Blanks.substr(9), EFI_UNSUPPORTED, {}},
  });
}

TEST(ParseIpv6Text, LongTexts) {
  // The group is the first character, so the count covers the whole text: 3 characters plus
  // MaxTextLength - 3 blanks is the longest accepted.
  ExpectIpv6Reads({
      {__LINE__, u"1::" + std::u16string(MaxTextLength - 3, u' '), EFI_SUCCESS, {1, 0, 0, 0, 0, 0, 0, 0}},
      {__LINE__, u"1::" + std::u16string(MaxTextLength - 2, u' '), EFI_INVALID_PARAMETER, {}},
  });
}


TEST(ParseIpv6Text, GroupsAndPrefixAtTheirBounds) {
  // The four-character bound is on what is written, not on the value: 00000 and 000x1 are refused,
  // while 0x passes as a group of value 0. The number after the slash is bounded by its value, so
  // any run of leading zeros before 128 is accepted.
  ExpectIpv6Reads({
      {__LINE__, u"ffff::", EFI_SUCCESS, {0xFFFF, 0, 0, 0, 0, 0, 0, 0}},
      {__LINE__, u"fffff::", EFI_UNSUPPORTED, {}},
      {__LINE__, u"0X1f::", EFI_SUCCESS, {0x1F, 0, 0, 0, 0, 0, 0, 0}},
      {__LINE__, u"0x::", EFI_SUCCESS, {}},
      {__LINE__, u"00000::", EFI_UNSUPPORTED, {}},
      {__LINE__, u"000x1::", EFI_UNSUPPORTED, {}},
      {__LINE__, u"1FFFFFFFFFFFFFFFFFFFF::", EFI_UNSUPPORTED, {}},
      {__LINE__, u"1::/00000000000000000000128", EFI_SUCCESS, {1, 0, 0, 0, 0, 0, 0, 0}},
      {__LINE__, u"1::/99999999999999999999999", EFI_UNSUPPORTED, {}},
  });
}

TEST(ParseIpv6Text, LengthCountsFromTheFirstGroupOrPrefix) {
  const std::u16string Blanks(MaxTextLength, u' ');
  // With no group before the slash, the count starts at the 64: two digits plus MaxTextLength - 2
  // blanks are allowed, although the whole text is three characters longer. Once a group has been
  // read, being too long outranks a bad second group or a missing eighth one.
  ExpectIpv6Reads({
      {__LINE__, u":1" + Blanks, EFI_UNSUPPORTED, {}},
      {__LINE__, u"g" + Blanks, EFI_UNSUPPORTED, {}},
      {__LINE__, u"::/64" + Blanks.substr(2), EFI_SUCCESS, {}},  // 1,000,000 from the prefix length
      {__LINE__, u"::/64" + Blanks.substr(1), EFI_INVALID_PARAMETER, {}},
      {__LINE__, u"1:g" + Blanks, EFI_INVALID_PARAMETER, {}},
      {__LINE__, u"1:2:3:4:5:6:7" + Blanks, EFI_INVALID_PARAMETER, {}},
  });
}
}  // namespace
