// A parsed JSON document, for checking a document's form member by member (the published
// model list) and for tests. Records never go through this tree: the record reader
// (json_members.h) reads them straight from the text, and the transcript line reader picks its
// members without building one.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json_cursor.h"
#include "result.h"

namespace tallywise {

struct JsonValue {
  enum class Type { null, boolean, number, string, array, object };

  // Defined where JsonValue is complete: the containers below hold JsonValues themselves.
  JsonValue();
  JsonValue(const JsonValue&);
  JsonValue(JsonValue&&) noexcept;
  JsonValue& operator=(const JsonValue&);
  JsonValue& operator=(JsonValue&&) noexcept;
  ~JsonValue();

  Type type = Type::null;
  bool boolean = false;
  double number = 0;
  std::string string;
  std::vector<JsonValue> items;                             // array elements
  std::vector<std::pair<std::string, JsonValue>> members;  // object members in text order

  // The member named name (the last one when the name repeats, as JSON.parse keeps it), or
  // nullptr when there is none or this is not an object.
  [[nodiscard]] const JsonValue* find(std::string_view name) const;
};

// Parses one JSON text (white space around it allowed). Fails with a short description.
[[nodiscard]] Result<JsonValue> parseJson(std::string_view text);

}  // namespace tallywise
