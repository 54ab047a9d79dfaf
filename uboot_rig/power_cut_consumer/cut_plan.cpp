// SPDX-License-Identifier: BSD-2-Clause
#include "uboot_rig/power_cut_consumer/cut_plan.h"

#include "uboot_rig/consumer_common/row_names.h"

#pragma GCC poison std

namespace {

// Turns the host's line into a CutPlan: the text is split into at most four words, the first two
// are looked up as story and part, and the optional two are read as bounded decimal numbers. The
// words point into the caller's text and carry their length, so nothing is copied. The plan is
// built aside, so a refused line leaves the caller's Plan untouched.
struct Word {
  const CHAR8 *Start;
  UINTN Length;
};

constexpr UINTN MaximumWords = 4;

// Splits the text at blanks; false when it holds more than MaximumWords words.
bool SplitWords(const CHAR8 *Text, UINTN Size, Word (&Words)[MaximumWords], UINTN &Count) {
  Count = 0;
  for (UINTN Index = 0; Index < Size;) {
    if (IsBlank(Text[Index])) {
      ++Index;
      continue;
    }
    // A fifth word ends here, before it could be stored past the array; blanks after the fourth do
    // no harm.
    if (Count == MaximumWords) return false;
    Words[Count] = {Text + Index, 0};
    while (Index < Size && !IsBlank(Text[Index])) ++Index;
    Words[Count].Length = static_cast<UINTN>(Text + Index - Words[Count].Start);
    ++Count;
  }
  return true;
}

bool ReadNumber(const Word &Text, UINT64 Limit, UINT64 &Value) {
  Value = 0;
  if (Text.Length == 0) return false;
  for (UINTN Index = 0; Index < Text.Length; ++Index) {
    CHAR8 Digit = Text.Start[Index];
    if (Digit < '0' || Digit > '9') return false;
    // Value is at most Limit here, so a 32-bit limit keeps the product within 64 bits. With limit
    // 65535, "65536" passes as 6553 and fails at its last digit.
    Value = Value * 10 + static_cast<UINT64>(Digit - '0');
    if (Value > Limit) return false;
  }
  return true;
}

struct PartName {
  const CHAR8 *Name;
  BootPart Part;
};

constexpr PartName PartNames[] = {
    {"earlier", BootPart::Earlier}, {"at-risk", BootPart::AtRisk}, {"retrieval", BootPart::Retrieval}};

bool ReadPart(const Word &Text, BootPart &Part) {
  for (const PartName &Row : PartNames) {
    if (RowNameIs(Row.Name, Text.Start, Text.Length)) {
      Part = Row.Part;
      return true;
    }
  }
  return false;
}

}  // namespace

EFI_STATUS ParseCutPlan(const CHAR8 *Text, UINTN Size, CutPlan &Plan) {
  Word Words[MaximumWords];
  UINTN Count = 0;
  if (!SplitWords(Text, Size, Words, Count) || Count < 2) return EFI_INVALID_PARAMETER;
  CutPlan Read = {FindCutStory(Words[0].Start, Words[0].Length), BootPart::AtRisk, 0, 0};
  if (Read.Story == nullptr || !ReadPart(Words[1], Read.Part)) return EFI_INVALID_PARAMETER;
  UINT64 Number = 0;
  if (Count > 2) {
    // Zero is refused because CutCall 0 means no cut.
    if (!ReadNumber(Words[2], 0xFFFF, Number) || Number == 0) return EFI_INVALID_PARAMETER;
    Read.CutCall = static_cast<UINTN>(Number);
  }
  if (Count > 3) {
    // An explicit 0 is accepted and equals leaving TICKS out.
    if (!ReadNumber(Words[3], 0xFFFFFFFF, Number)) return EFI_INVALID_PARAMETER;
    Read.CutTicks = static_cast<UINT32>(Number);
  }
  Plan = Read;
  return EFI_SUCCESS;
}
