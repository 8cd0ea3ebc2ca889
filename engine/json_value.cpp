#include "json_value.h"

#include "json_lex.h"

namespace tallywise {

namespace {

class TreeParser {
 public:
  TreeParser(const char* begin, const char* end) : p_(begin), end_(end) {}

  bool parseDocument(JsonValue& out) {
    p_ = json::skipSpace(p_, end_);
    if (!parseValue(out, 0)) return false;
    return json::skipSpace(p_, end_) == end_;
  }

 private:
  bool parseValue(JsonValue& out, int depth) {
    if (p_ == end_ || depth > kMaxJsonDepth) return false;
    switch (*p_) {
      case '{': return parseObject(out, depth);
      case '[': return parseArray(out, depth);
      case '"': {
        json::RawString raw;
        if (!step(json::scanString(p_ + 1, end_, raw))) return false;
        out.type = JsonValue::Type::string;
        out.string = json::decoded(raw);
        return true;
      }
      case 't': return literal(out, "true", JsonValue::Type::boolean, true);
      case 'f': return literal(out, "false", JsonValue::Type::boolean, false);
      case 'n': return literal(out, "null", JsonValue::Type::null, false);
      default: {
        const char* begin = p_;
        if (!step(json::scanNumber(p_, end_))) return false;
        out.type = JsonValue::Type::number;
        out.number = json::numberValue(begin, p_);
        return true;
      }
    }
  }

  bool parseObject(JsonValue& out, int depth) {
    out.type = JsonValue::Type::object;
    return items('}', [&] {
      json::RawString name;
      if (p_ == end_ || *p_ != '"' || !step(json::scanString(p_ + 1, end_, name))) return false;
      p_ = json::skipSpace(p_, end_);
      if (p_ == end_ || *p_ != ':') return false;
      p_ = json::skipSpace(p_ + 1, end_);
      out.members.emplace_back(json::decoded(name), JsonValue{});
      return parseValue(out.members.back().second, depth + 1);
    });
  }

  bool parseArray(JsonValue& out, int depth) {
    out.type = JsonValue::Type::array;
    return items(']', [&] { return parseValue(out.items.emplace_back(), depth + 1); });
  }

  // p_ is at an opening bracket. Calls item() at each element or member, which must consume it,
  // and reads the commas and the closing bracket between and after them.
  template <class Item>
  bool items(char closing, Item&& item) {
    p_ = json::skipSpace(p_ + 1, end_);
    if (p_ < end_ && *p_ == closing) {
      ++p_;
      return true;
    }
    for (;;) {
      if (!item()) return false;
      p_ = json::skipSpace(p_, end_);
      if (p_ == end_) return false;
      if (*p_ == closing) {
        ++p_;
        return true;
      }
      if (*p_ != ',') return false;
      p_ = json::skipSpace(p_ + 1, end_);
    }
  }

  bool literal(JsonValue& out, std::string_view word, JsonValue::Type type, bool flag) {
    if (!step(json::scanLiteral(p_, end_, word))) return false;
    out.type = type;
    out.boolean = flag;
    return true;
  }

  bool step(const char* to) {
    if (to == nullptr) return false;
    p_ = to;
    return true;
  }

  const char* p_;
  const char* end_;
};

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
  TreeParser parser(text.data(), text.data() + text.size());
  if (!parser.parseDocument(value)) return Failure{"not valid JSON"};
  return value;
}

}  // namespace tallywise
