// SPDX-License-Identifier: BSD-2-Clause
// JSON output of the host tools' --json: one object per line, its members
// in the order added.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Text as a JSON string, quoted and escaped.
std::string JsonString(const std::string &Text);

// Items already in JSON, as an array.
std::string JsonArray(const std::vector<std::string> &Items);

class JsonObject {
 public:
  JsonObject &Text(const std::string &Key, const std::string &Value);
  JsonObject &Number(const std::string &Key, uint64_t Value);
  JsonObject &Flag(const std::string &Key, bool Value);
  JsonObject &Null(const std::string &Key);
  JsonObject &TextOrNull(const std::string &Key, const std::string &Value);  // null for an empty Value
  JsonObject &Json(const std::string &Key, const std::string &Value);  // Value already JSON
  std::string Close() const { return "{" + Members + "}"; }

 private:
  std::string Members;
};
