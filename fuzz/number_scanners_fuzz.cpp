// SPDX-License-Identifier: BSD-2-Clause
// The lenient number readers: ScanDecimal and ScanHex against a reference
// reading in 128-bit arithmetic (value, status and end position), and the
// readers built on them: ParseHexValue gives ScanHex's value, and the two
// device path number readers TextToNumber and TextToNumber64 agree.
#include "devpath/node_parsing.h"
#include "fuzz/fuzz_support.h"
#include "support/text_readers.h"

namespace {

constexpr UINT64 AllOnes = ~UINT64(0);

struct Reading {
  EFI_STATUS Status;
  UINT64 Value;
  size_t End;  // index of the end position
};

bool IsBlank(CHAR16 Character) { return Character == u' ' || Character == u'\t'; }
bool IsDecimal(CHAR16 Character) { return Character >= u'0' && Character <= u'9'; }

Reading ReadDigits(const std::vector<CHAR16> &Text, size_t Index, unsigned Base) {
  unsigned __int128 Value = 0;
  for (; Index < Text.size(); ++Index) {
    CHAR16 Character = Text[Index];
    if (Base == 10 ? !IsDecimal(Character) : !IsHexDigit(Character)) break;
    Value = Value * Base + HexValue(Character);
    if (Value > AllOnes) return {EFI_UNSUPPORTED, AllOnes, Index};
  }
  return {EFI_SUCCESS, static_cast<UINT64>(Value), Index};
}

size_t SkipBlanks(const std::vector<CHAR16> &Text, size_t Index) {
  while (Index < Text.size() && IsBlank(Text[Index])) ++Index;
  return Index;
}

size_t SkipZeros(const std::vector<CHAR16> &Text, size_t Index) {
  while (Index < Text.size() && Text[Index] == u'0') ++Index;
  return Index;
}

Reading ReferenceDecimal(const std::vector<CHAR16> &Text) {
  return ReadDigits(Text, SkipZeros(Text, SkipBlanks(Text, 0)), 10);
}

Reading ReferenceHex(const std::vector<CHAR16> &Text) {
  size_t First = SkipBlanks(Text, 0);
  size_t Index = SkipZeros(Text, First);
  if (Index < Text.size() && (Text[Index] == u'x' || Text[Index] == u'X')) {
    if (Text[First] != u'0') return {EFI_SUCCESS, 0, 0};
    ++Index;
  }
  return ReadDigits(Text, Index, 16);
}

void CheckScan(EFI_STATUS (*Scan)(const CHAR16 *, const CHAR16 **, UINT64 *), const ExactText &Text,
               const Reading &Expected) {
  const CHAR16 *End = nullptr;
  UINT64 Value = 0x5A5A5A5A5A5A5A5A;
  EFI_STATUS Status = Scan(Text.Get(), &End, &Value);
  FUZZ_CHECK(Status == Expected.Status);
  FUZZ_CHECK(Value == Expected.Value);
  FUZZ_CHECK(End == Text.Get() + Expected.End);
  UINT64 Again = 0;
  FUZZ_CHECK(Scan(Text.Get(), nullptr, &Again) == Status && Again == Value);  // the end position is optional
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  FuzzInput Input(Data, Size);
  bool Wide = (Input.Byte() & 1) != 0;
  std::vector<CHAR16> Characters = Input.Characters(Wide);
  // The readers stop at the first NUL; the reference reads the same text.
  for (size_t Index = 0; Index < Characters.size(); ++Index) {
    if (Characters[Index] == 0) {
      Characters.resize(Index);
      break;
    }
  }
  ExactText Text(Characters);

  CheckScan(ScanDecimal, Text, ReferenceDecimal(Characters));
  Reading Hex = ReferenceHex(Characters);
  CheckScan(ScanHex, Text, Hex);
  FUZZ_CHECK(ParseHexValue(Text.Get()) == Hex.Value);

  FUZZ_CHECK(TextToNumber(Text.Get()) == TextToNumber64(Text.Get()));
  return 0;
}
