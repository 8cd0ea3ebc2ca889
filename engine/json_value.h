// A parsed JSON document, for reading records handed over by the page (stored summaries, the
// user's model list, a listing entry). Transcript lines never go through this tree: the line
// reader validates and picks members without building one.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// Nesting deeper than this is refused rather than risking the (small, in wasm) stack.
inline constexpr int kMaxJsonDepth = 256;

// Parses one JSON text (white space around it allowed). Fails with a short description.
[[nodiscard]] Result<JsonValue> parseJson(std::string_view text);

}  // namespace tallywise
