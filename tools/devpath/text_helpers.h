// SPDX-License-Identifier: BSD-2-Clause
// The character classes and small text pieces that the devpath tool's
// readers of node texts share.
#pragma once

#include <string>
#include <vector>

inline bool IsBlank(char16_t Character) { return Character == u' ' || Character == u'\t'; }

inline bool IsDecimalDigit(char16_t Character) { return Character >= u'0' && Character <= u'9'; }

inline bool IsHexDigit(char16_t Character) {
  return IsDecimalDigit(Character) || (Character >= u'a' && Character <= u'f') ||
         (Character >= u'A' && Character <= u'F');
}

// The text in double quotes, as messages show it.
std::string Quoted(const std::u16string &Text);

// The parts of Text between the Separators: one more than it holds.
std::vector<std::u16string> SplitAt(const std::u16string &Text, char16_t Separator);
