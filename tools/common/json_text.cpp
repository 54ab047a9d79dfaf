// SPDX-License-Identifier: BSD-2-Clause
#include "tools/common/json_text.h"

#include <cstdio>

std::string JsonString(const std::string &Text) {
  std::string Quoted = "\"";
  for (char Character : Text) {
    unsigned char Byte = static_cast<unsigned char>(Character);
    if (Character == '"' || Character == '\\') {
      Quoted += '\\';
      Quoted += Character;
    } else if (Byte < 0x20) {
      char Escape[8];
      snprintf(Escape, sizeof(Escape), "\\u%04x", Byte);
      Quoted += Escape;
    } else {
      Quoted += Character;
    }
  }
  return Quoted + "\"";
}

std::string JsonArray(const std::vector<std::string> &Items) {
  std::string Array = "[";
  for (size_t Index = 0; Index < Items.size(); ++Index) Array += (Index == 0 ? "" : ",") + Items[Index];
  return Array + "]";
}

JsonObject &JsonObject::Json(const std::string &Key, const std::string &Value) {
  Members += (Members.empty() ? "" : ",") + JsonString(Key) + ":" + Value;
  return *this;
}

JsonObject &JsonObject::Text(const std::string &Key, const std::string &Value) { return Json(Key, JsonString(Value)); }

JsonObject &JsonObject::Number(const std::string &Key, uint64_t Value) { return Json(Key, std::to_string(Value)); }

JsonObject &JsonObject::Flag(const std::string &Key, bool Value) { return Json(Key, Value ? "true" : "false"); }

JsonObject &JsonObject::Null(const std::string &Key) { return Json(Key, "null"); }

JsonObject &JsonObject::TextOrNull(const std::string &Key, const std::string &Value) {
  return Value.empty() ? Null(Key) : Text(Key, Value);
}
