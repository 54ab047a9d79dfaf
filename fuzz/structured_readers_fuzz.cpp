// SPDX-License-Identifier: BSD-2-Clause
// The strict readers of the support library: ParseHexBytes, ParseGuidText,
// ParseIpv4Text and ParseIpv6Text (the first input byte picks one). Each
// writes its destination only on success and never past what it owns, reads
// nothing past the text's NUL (or past the digits it was told to read), and
// what it accepts reads back the same once printed in canonical form.
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "support/format_engine.h"
#include "support/text_readers.h"

namespace {

constexpr UINT8 Canary = 0xA5;
constexpr size_t Slack = 16;  // canary bytes behind each destination

struct Destination {
  explicit Destination(size_t Size) : Size(Size), Bytes(Size + Slack, Canary) {}
  bool Untouched(size_t From = 0) const {
    for (size_t Index = From; Index < Bytes.size(); ++Index) {
      if (Bytes[Index] != Canary) return false;
    }
    return true;
  }
  size_t Size;
  std::vector<UINT8> Bytes;
};

std::vector<CHAR16> Widen(const char *Text) {
  std::vector<CHAR16> Characters;
  for (; *Text != 0; ++Text) Characters.push_back(static_cast<UINT8>(*Text));
  return Characters;
}

void FuzzHexBytes(FuzzInput &Input, bool Wide) {
  UINTN DigitCount = Input.Byte();
  UINTN DestinationSize = Input.Byte() % 160;
  std::vector<CHAR16> Characters = Input.Characters(Wide);
  ExactText Text(Characters);
  Destination Out(DestinationSize);
  EFI_STATUS Status = ParseHexBytes(Text.Get(), DigitCount, Out.Bytes.data(), DestinationSize);

  bool Digits = DigitCount <= Characters.size();
  for (UINTN Index = 0; Digits && Index < DigitCount; ++Index) Digits = IsHexDigit(Characters[Index]);
  EFI_STATUS Expected = DigitCount % 2 != 0                ? EFI_INVALID_PARAMETER
                        : DestinationSize < DigitCount / 2 ? EFI_BUFFER_TOO_SMALL
                        : !Digits                          ? EFI_UNSUPPORTED
                                                           : EFI_SUCCESS;
  FUZZ_CHECK(Status == Expected);
  if (Status != EFI_SUCCESS) {
    FUZZ_CHECK(Out.Untouched());
    return;
  }
  for (UINTN Index = 0; Index < DigitCount / 2; ++Index) {
    UINT8 Byte = static_cast<UINT8>(HexValue(Characters[2 * Index]) << 4 | HexValue(Characters[2 * Index + 1]));
    FUZZ_CHECK(Out.Bytes[Index] == Byte);
  }
  FUZZ_CHECK(Out.Untouched(DigitCount / 2));
  // The characters after the digits are never read: the digits alone, with no
  // NUL behind them, give the same bytes.
  ExactText Bare(Characters, DigitCount, false);
  Destination Again(DestinationSize);
  FUZZ_CHECK(ParseHexBytes(Bare.Get(), DigitCount, Again.Bytes.data(), DestinationSize) == EFI_SUCCESS);
  FUZZ_CHECK(Again.Bytes == Out.Bytes);
}

bool GuidShape(const std::vector<CHAR16> &Characters) {
  if (Characters.size() < 36) return false;
  for (size_t Index = 0; Index < 36; ++Index) {
    bool Hyphen = Index == 8 || Index == 13 || Index == 18 || Index == 23;
    if (Hyphen ? Characters[Index] != u'-' : !IsHexDigit(Characters[Index])) return false;
  }
  return true;
}

void FuzzGuid(FuzzInput &Input, bool Wide) {
  std::vector<CHAR16> Characters = Input.Characters(Wide);
  ExactText Text(Characters);
  Destination Out(sizeof(EFI_GUID));
  EFI_STATUS Status = ParseGuidText(Text.Get(), reinterpret_cast<EFI_GUID *>(Out.Bytes.data()));
  FUZZ_CHECK(Status == (GuidShape(Characters) ? EFI_SUCCESS : EFI_UNSUPPORTED));
  if (Status != EFI_SUCCESS) {
    FUZZ_CHECK(Out.Untouched());
    return;
  }
  FUZZ_CHECK(Out.Untouched(sizeof(EFI_GUID)));
  // %g prints the GUID as the text gave it, in upper case.
  CHAR8 Printed[40];
  FUZZ_CHECK(FormatToBuffer(Printed, sizeof(Printed), 0, "%g", Out.Bytes.data()) == 36);
  for (size_t Index = 0; Index < 36; ++Index) {
    CHAR16 Given = Characters[Index];
    if (Given >= u'a' && Given <= u'f') Given = static_cast<CHAR16>(Given - 0x20);
    FUZZ_CHECK(static_cast<CHAR16>(Printed[Index]) == Given);
  }
  // Nothing after the 36th character is read.
  ExactText Bare(Characters, 36, false);
  Destination Again(sizeof(EFI_GUID));
  FUZZ_CHECK(ParseGuidText(Bare.Get(), reinterpret_cast<EFI_GUID *>(Again.Bytes.data())) == EFI_SUCCESS);
  FUZZ_CHECK(Again.Bytes == Out.Bytes);
}

void FuzzIpv4(FuzzInput &Input, bool Wide) {
  std::vector<CHAR16> Characters = Input.Characters(Wide);
  ExactText Text(Characters);
  Destination Out(4);
  EFI_STATUS Status = ParseIpv4Text(Text.Get(), Out.Bytes.data());
  FUZZ_CHECK(Status == EFI_SUCCESS || Status == EFI_UNSUPPORTED);
  if (Status != EFI_SUCCESS) {
    FUZZ_CHECK(Out.Untouched());
    return;
  }
  FUZZ_CHECK(Out.Untouched(4));
  FUZZ_CHECK(IsHexDigit(Characters[0]) && Characters[0] <= u'9');
  char Printed[20];
  snprintf(Printed, sizeof(Printed), "%u.%u.%u.%u", Out.Bytes[0], Out.Bytes[1], Out.Bytes[2], Out.Bytes[3]);
  ExactText Canonical(Widen(Printed));
  Destination Again(4);
  FUZZ_CHECK(ParseIpv4Text(Canonical.Get(), Again.Bytes.data()) == EFI_SUCCESS);
  FUZZ_CHECK(Again.Bytes == Out.Bytes);
}

void FuzzIpv6(FuzzInput &Input, bool Wide) {
  std::vector<CHAR16> Characters = Input.Characters(Wide);
  ExactText Text(Characters);
  Destination Out(16);
  EFI_STATUS Status = ParseIpv6Text(Text.Get(), Out.Bytes.data());
  FUZZ_CHECK(Status == EFI_SUCCESS || Status == EFI_UNSUPPORTED);
  if (Status != EFI_SUCCESS) {
    FUZZ_CHECK(Out.Untouched());
    return;
  }
  FUZZ_CHECK(Out.Untouched(16));
  char Printed[48];
  size_t Used = 0;
  for (size_t Group = 0; Group < 8; ++Group) {
    Used += snprintf(Printed + Used, sizeof(Printed) - Used, Group == 0 ? "%x" : ":%x",
                     Out.Bytes[2 * Group] << 8 | Out.Bytes[2 * Group + 1]);
  }
  ExactText Canonical(Widen(Printed));
  Destination Again(16);
  FUZZ_CHECK(ParseIpv6Text(Canonical.Get(), Again.Bytes.data()) == EFI_SUCCESS);
  FUZZ_CHECK(Again.Bytes == Out.Bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  FuzzInput Input(Data, Size);
  UINT8 Selector = Input.Byte();
  bool Wide = (Selector & 0x80) != 0;  // UCS-2 pairs, else one byte a character
  switch (Selector & 3) {
    case 0:
      FuzzHexBytes(Input, Wide);
      break;
    case 1:
      FuzzGuid(Input, Wide);
      break;
    case 2:
      FuzzIpv4(Input, Wide);
      break;
    default:
      FuzzIpv6(Input, Wide);
      break;
  }
  return 0;
}
