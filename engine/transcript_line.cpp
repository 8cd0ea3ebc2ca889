#include "transcript_line.h"

#include <cmath>

namespace tallywise {

namespace {

bool startsNumber(char c) { return c == '-' || (c >= '0' && c <= '9'); }

// What Claude Code writes as a user message when the user stops a reply; it is no prompt.
constexpr std::string_view kInterruptions[] = {"[Request interrupted by user]",
                                               "[Request interrupted by user for tool use]"};

}  // namespace

std::string_view LineReader::textOf(const json::RawString& s) {
  if (!s.escaped) return s.raw();
  scratch_.clear();
  json::appendDecoded(scratch_, s);
  return scratch_;
}

const char* LineReader::read(const char* begin, const char* end, LineMembers& out) {
  p_ = begin;
  end_ = end;
  out = LineMembers{};
  out.isObject = at('{');
  return (out.isObject ? lineObject(out) : skipValue()) ? p_ : nullptr;
}

// p_ is at an opening bracket. Calls item() at each element or member, which must consume it,
// and reads the commas and the closing bracket between and after them.
template <class Item>
bool LineReader::items(char closing, Item&& item) {
  ++p_;
  space();
  if (at(closing)) {
    ++p_;
    return true;
  }
  for (;;) {
    if (p_ == end_ || !item()) return false;
    space();
    if (at(closing)) {
      ++p_;
      return true;
    }
    if (!at(',')) return false;
    ++p_;
    space();
  }
}

// p_ is at '{'. Calls onMember(name) with p_ at each member's value; it must consume the value.
template <class OnMember>
bool LineReader::object(OnMember&& onMember) {
  return items('}', [&] {
    json::RawString name;
    if (!at('"') || !string(name)) return false;
    space();
    if (!at(':')) return false;
    ++p_;
    space();
    return p_ != end_ && onMember(textOf(name));
  });
}

// p_ is at '['. Calls onElement() with p_ at each element; it must consume the element.
template <class OnElement>
bool LineReader::array(OnElement&& onElement) {
  return items(']', onElement);
}

// Validates any value without recursion: JSON.parse accepts nesting of any depth, and the
// page's stack is small. Works on a local cursor, which stays in a register where the member
// would go through memory at every token.
bool LineReader::skipValue() {
  const char* p = p_;
  const char* const end = end_;
  const auto at = [&](char c) { return p < end && *p == c; };
  const auto space = [&] { p = json::skipSpaceInLine(p, end); };
  const std::size_t base = open_.size();
  auto fail = [&] {
    open_.resize(base);
    return false;
  };
  enum class Next { value, name, after };
  Next next = Next::value;
  for (;;) {
    switch (next) {
      case Next::value: {
        if (p == end) return fail();
        const char c = *p;
        if (c == '{' || c == '[') {
          ++p;
          space();
          const char closing = c == '{' ? '}' : ']';
          if (at(closing)) {
            ++p;
            next = Next::after;
          } else {
            open_.push_back(closing);
            next = c == '{' ? Next::name : Next::value;
          }
          continue;
        }
        const char* to = nullptr;
        if (c == '"') {
          json::RawString ignored;
          to = json::scanString(p + 1, end, ignored);
        } else if (c == 't') {
          to = json::scanLiteral(p, end, "true");
        } else if (c == 'f') {
          to = json::scanLiteral(p, end, "false");
        } else if (c == 'n') {
          to = json::scanLiteral(p, end, "null");
        } else {
          to = json::scanNumber(p, end);
        }
        if (to == nullptr) return fail();
        p = to;
        next = Next::after;
        continue;
      }
      case Next::name: {
        json::RawString ignored;
        if (!at('"')) return fail();
        p = json::scanString(p + 1, end, ignored);
        if (p == nullptr) return fail();
        space();
        if (!at(':')) return fail();
        ++p;
        space();
        next = Next::value;
        continue;
      }
      case Next::after: {
        if (open_.size() == base) {
          p_ = p;
          return true;
        }
        space();
        if (at(',')) {
          ++p;
          space();
          next = open_.back() == '}' ? Next::name : Next::value;
          continue;
        }
        if (!at(open_.back())) return fail();
        ++p;
        open_.pop_back();
        continue;
      }
    }
  }
}

// p_ is at '"'.
bool LineReader::string(json::RawString& out) {
  const char* to = json::scanString(p_ + 1, end_, out);
  if (to == nullptr) return false;
  p_ = to;
  return true;
}

bool LineReader::text(TextMember& out) {
  if (at('"')) {
    out.shape = TextMember::Shape::text;
    return string(out.text);
  }
  out.shape = TextMember::Shape::other;
  return skipValue();
}

bool LineReader::literalTrue(bool& out) {
  const char* to = json::scanLiteral(p_, end_, "true");
  out = to != nullptr;
  if (!out) return skipValue();
  p_ = to;
  return true;
}

// A counter is a number that is finite as a double; anything else (a text of digits, null,
// a number too large for a double) counts 0.
bool LineReader::counter(double& out) {
  out = 0;
  if (!startsNumber(*p_)) return skipValue();
  const char* begin = p_;
  const char* to = json::scanNumber(p_, end_);
  if (to == nullptr) return false;
  p_ = to;
  const double value = json::numberValue(begin, to);
  if (std::isfinite(value)) out = value;
  return true;
}

bool LineReader::lineObject(LineMembers& out) {
  return object([&](std::string_view name) {
    if (name == "message") {
      out.message = MessageMembers{};
      out.messageIsObject = at('{');
      return out.messageIsObject ? message(out.message) : skipValue();
    }
    if (name == "type") return text(out.type);
    if (name == "timestamp") return text(out.timestamp);
    if (name == "isSidechain") return literalTrue(out.isSidechain);
    if (name == "entrypoint") return text(out.entrypoint);
    if (name == "isMeta") return literalTrue(out.isMeta);
    if (name == "isCompactSummary") return literalTrue(out.isCompactSummary);
    if (name == "subtype") return text(out.subtype);
    if (name == "sessionId") return text(out.sessionId);
    if (name == "cwd") return text(out.cwd);
    return skipValue();
  });
}

bool LineReader::message(MessageMembers& out) {
  return object([&](std::string_view name) {
    if (name == "content") {
      out.content = ContentMeasure{};
      return content(out.content);
    }
    if (name == "usage") {
      out.usage = TokenUsage{};
      if (at('{')) {
        out.usageShape = MessageMembers::UsageShape::object;
        return usage(out.usage);
      }
      out.usageShape = at('[') ? MessageMembers::UsageShape::array
                               : MessageMembers::UsageShape::other;
      return skipValue();
    }
    if (name == "model") return text(out.model);
    if (name == "id") return text(out.id);
    return skipValue();
  });
}

bool LineReader::usage(TokenUsage& out) {
  return object([&](std::string_view name) {
    if (name == "input_tokens") return counter(out.input);
    if (name == "output_tokens") return counter(out.output);
    if (name == "cache_read_input_tokens") return counter(out.cacheRead);
    if (name == "cache_creation_input_tokens") return counter(out.cacheWrite);
    if (name == "cache_creation") {
      out.cacheWrite5m = 0;
      out.cacheWrite1h = 0;
      return at('{') ? cacheCreation(out) : skipValue();
    }
    return skipValue();
  });
}

bool LineReader::cacheCreation(TokenUsage& out) {
  return object([&](std::string_view name) {
    if (name == "ephemeral_5m_input_tokens") return counter(out.cacheWrite5m);
    if (name == "ephemeral_1h_input_tokens") return counter(out.cacheWrite1h);
    return skipValue();
  });
}

bool LineReader::content(ContentMeasure& out) {
  if (at('"')) {
    json::RawString s;
    if (!string(s)) return false;
    out.length = json::utf16Length(s);
    out.hasText = out.length > 0;
    if (out.hasText) countText(s, out.length, out);
    return true;
  }
  if (!at('[')) return skipValue();
  return array([&] { return at('{') ? contentBlock(out) : skipValue(); });
}

bool LineReader::contentBlock(ContentMeasure& out) {
  TextMember blockType;
  TextMember blockText;
  const bool valid = object([&](std::string_view name) {
    if (name == "type") return text(blockType);
    if (name == "text") return text(blockText);
    return skipValue();
  });
  if (!valid || !blockType.isText()) return valid;
  const std::string_view kind = textOf(blockType.text);
  if (kind == "text" && blockText.isText()) {
    const std::int64_t length = json::utf16Length(blockText.text);
    out.length += length;
    out.hasText = true;
    countText(blockText.text, length, out);
  } else if (kind == "tool_result") {
    out.hasToolResult = true;
  }
  return true;
}

void LineReader::countText(const json::RawString& text, std::int64_t length, ContentMeasure& out) {
  bool interruption = false;
  for (std::string_view note : kInterruptions) {
    // The notes are ASCII: only a text of a note's length in UTF-16 units is decoded to compare.
    if (length == static_cast<std::int64_t>(note.size()) && textOf(text) == note) interruption = true;
  }
  ++(interruption ? out.interruptionTexts : out.otherTexts);
}

}  // namespace tallywise
