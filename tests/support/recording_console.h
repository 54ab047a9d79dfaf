// SPDX-License-Identifier: BSD-2-Clause
// A firmware console that keeps what is written to it, for the tests of the
// debug output.
#pragma once

#include <string>

#include "platform/uefi_protocols.h"

struct RecordingConsole {
  RecordingConsole() { Protocol.OutputString = Record; }

  static EFI_STATUS EFIAPI Record(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *This, CHAR16 *String) {
    reinterpret_cast<RecordingConsole *>(This)->Written += reinterpret_cast<const char16_t *>(String);
    return EFI_SUCCESS;
  }

  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL Protocol{};  // first, so that This finds the console
  std::u16string Written;
};
