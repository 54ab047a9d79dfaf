// SPDX-License-Identifier: BSD-2-Clause
// Hints for text that the converter took as a file name although it looks
// like a node: the keyword meant, by letter case or a near spelling.
#pragma once

#include <string>

#include "devpath/node_keyword_table.h"

// Why a File Path node was built from a node text that holds parentheses
// ("Word(...)"), with the keyword meant where one is near; empty for a text
// without them, a file path, or one that a keyword ("Path") built.
std::string FilePathHint(const std::u16string &Text);

// The keywords that a misspelt one most likely meant, quoted ("Ata" or
// "Sata"): the same letters in another case, else the nearest within two
// edits (one for keywords of up to three letters); empty when none is near.
std::string NearestKeyword(const std::u16string &Word);

// The row whose keyword is Word in other letter case; null for none.
const NodeKeyword *KeywordInOtherCase(const std::u16string &Word);

// The keyword-like word at the start of Text, up to its '(': letters, digits,
// '-' and '_'; empty when Text does not begin with one followed by '('.
std::u16string LeadingWord(const std::u16string &Text);
