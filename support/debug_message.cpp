// SPDX-License-Identifier: BSD-2-Clause
#include "support/debug_message.h"

#include "support/format_engine.h"

namespace {

EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *DebugConsole;

}  // namespace

VOID SetDebugConsole(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *Console) { DebugConsole = Console; }

VOID EFIAPI EmitDebugMessage(UINT32, const CHAR8 *Format, ...) {
  if (DebugConsole == nullptr) return;
  // The formatter ends each line with CR LF, as consoles want.
  CHAR16 Text[DebugMessageLength + 1];
  VA_LIST Arguments;
  VA_START(Arguments, Format);
  UINTN Length = FormatEngine(Text, DebugMessageLength + 1, FormatFlagUcs2Output, Format, Arguments);
  VA_END(Arguments);
  if (Length != 0) DebugConsole->OutputString(DebugConsole, Text);
}
