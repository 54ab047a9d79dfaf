// SPDX-License-Identifier: BSD-2-Clause
#include "tools/devpath/text_helpers.h"

#include "tools/common/host_text.h"

std::string Quoted(const std::u16string &Text) { return "\"" + Ucs2ToUtf8(Text) + "\""; }

std::vector<std::u16string> SplitAt(const std::u16string &Text, char16_t Separator) {
  std::vector<std::u16string> Parts;
  size_t Start = 0;
  for (size_t End; (End = Text.find(Separator, Start)) != std::u16string::npos; Start = End + 1) {
    Parts.push_back(Text.substr(Start, End - Start));
  }
  Parts.push_back(Text.substr(Start));
  return Parts;
}
