#include "json_value.h"

namespace tallywise {

namespace {

bool parseValue(JsonCursor& c, JsonValue& out, int depth) {
  if (depth > kMaxJsonDepth) return false;
  const auto literal = [&](std::string_view word, JsonValue::Type type, bool flag) {
    out.type = type;
    out.boolean = flag;
    return c.literal(word);
  };
  if (c.at('{')) {
    out.type = JsonValue::Type::object;
    return c.items('}', [&] {
      json::RawString name;
      if (!c.memberName(name)) return false;
      out.members.emplace_back(json::decoded(name), JsonValue{});
      return parseValue(c, out.members.back().second, depth + 1);
    });
  }
  if (c.at('[')) {
    out.type = JsonValue::Type::array;
    return c.items(']', [&] { return parseValue(c, out.items.emplace_back(), depth + 1); });
  }
  if (c.at('"')) {
    json::RawString text;
    if (!c.string(text)) return false;
    out.type = JsonValue::Type::string;
    out.string = json::decoded(text);
    return true;
  }
  if (c.at('t')) return literal("true", JsonValue::Type::boolean, true);
  if (c.at('f')) return literal("false", JsonValue::Type::boolean, false);
  if (c.at('n')) return literal("null", JsonValue::Type::null, false);
  out.type = JsonValue::Type::number;
  return c.number(out.number);
}

}  // namespace

JsonValue::JsonValue() = default;
JsonValue::JsonValue(const JsonValue&) = default;
JsonValue::JsonValue(JsonValue&&) noexcept = default;
JsonValue& JsonValue::operator=(const JsonValue&) = default;
JsonValue& JsonValue::operator=(JsonValue&&) noexcept = default;
JsonValue::~JsonValue() = default;

const JsonValue* JsonValue::find(std::string_view name) const {
  if (type != Type::object) return nullptr;
  for (auto it = members.rbegin(); it != members.rend(); ++it) {
    if (it->first == name) return &it->second;
  }
  return nullptr;
}

Result<JsonValue> parseJson(std::string_view text) {
  JsonValue value;
  JsonCursor cursor(text);
  cursor.skipSpace();
  if (!parseValue(cursor, value, 0) || !cursor.finish()) return Failure{"not valid JSON"};
  return value;
}

}  // namespace tallywise
