// SPDX-License-Identifier: BSD-2-Clause
// The lines that efibootmgr -v prints: a boot entry "Boot0003* Label<TAB>PATH"
// with optional data glued behind its path ("..BO", hexadecimal bytes,
// "{...}"), and the "dp: 04 01 ..." line of the path's bytes that newer
// versions print below it.
#pragma once

#include <string>

// TRUE when Line begins as a boot entry does: "Boot" and four hexadecimal digits.
bool IsBootEntryLine(const std::u16string &Line);

struct BootEntry {
  std::u16string Name;          // "Boot0003"
  std::u16string Label;
  std::u16string Path;          // the device path text
  std::u16string OptionalData;  // what follows the path's last node
};

// Reads a boot entry line; false, with *Fault, for one without a label and a
// path after it.
bool ReadBootEntry(const std::u16string &Line, BootEntry *Entry, std::string *Fault);

// The hexadecimal bytes of a "dp:" line, as written after it; empty for any other line.
std::u16string PathBytesOf(const std::u16string &Line);
