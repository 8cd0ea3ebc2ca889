// Reading one transcript line: a full JSON validation (the verdict equals JSON.parse's) that
// keeps only the members the analysis reads, as positions into the line. Nothing is decoded or
// copied unless asked for, and long strings are skipped in bulk. When a member repeats, the
// last one wins, as in JSON.parse.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json_lex.h"
#include "records.h"

namespace tallywise {

// A member whose value matters only when it is a text.
struct TextMember {
  enum class Shape : std::uint8_t { absent, text, other };
  Shape shape = Shape::absent;
  json::RawString text;

  [[nodiscard]] bool isText() const { return shape == Shape::text; }
};

// What the text blocks of message.content add up to.
struct ContentMeasure {
  std::int64_t length = 0;  // UTF-16 code units
  bool hasText = false;
  bool hasToolResult = false;
  // Of its texts, how many are Claude Code's note that the user interrupted it, and how many
  // are anything else.
  std::int32_t interruptionTexts = 0;
  std::int32_t otherTexts = 0;

  // The message's only text says the user interrupted the reply: it asks for nothing.
  [[nodiscard]] bool isInterruption() const { return interruptionTexts > 0 && otherTexts == 0; }
};

struct MessageMembers {
  TextMember model;
  TextMember id;
  enum class UsageShape : std::uint8_t { absent, object, array, other };
  UsageShape usageShape = UsageShape::absent;
  TokenUsage usage;
  ContentMeasure content;
};

struct LineMembers {
  bool isObject = false;
  TextMember type;
  TextMember timestamp;
  TextMember entrypoint;
  TextMember subtype;
  TextMember sessionId;
  TextMember cwd;
  bool isSidechain = false;  // each flag: the member is the literal true
  bool isMeta = false;
  bool isCompactSummary = false;
  bool messageIsObject = false;
  MessageMembers message;
};

class LineReader {
 public:
  // Reads the one JSON value that starts at `begin`, within its line: a line feed is never
  // part of a value. Returns the position just past the value, or nullptr when the text there
  // is not a valid value. The members point into the text, which must outlive their use.
  [[nodiscard]] const char* read(const char* begin, const char* end, LineMembers& out);

  // The decoded text of a member (valid until the next call on this reader).
  [[nodiscard]] std::string_view textOf(const json::RawString& s);

 private:
  void space() { p_ = json::skipSpaceInLine(p_, end_); }
  bool at(char c) const { return p_ < end_ && *p_ == c; }

  template <class Item>
  bool items(char closing, Item&& item);
  template <class OnMember>
  bool object(OnMember&& onMember);
  template <class OnElement>
  bool array(OnElement&& onElement);

  bool skipValue();
  bool string(json::RawString& out);
  bool text(TextMember& out);
  bool literalTrue(bool& out);
  bool counter(double& out);

  bool lineObject(LineMembers& out);
  bool message(MessageMembers& out);
  bool usage(TokenUsage& out);
  bool cacheCreation(TokenUsage& out);
  bool content(ContentMeasure& out);
  bool contentBlock(ContentMeasure& out);
  // Counts a text of `length` UTF-16 units as an interruption note or another text.
  void countText(const json::RawString& text, std::int64_t length, ContentMeasure& out);

  const char* p_ = nullptr;
  const char* end_ = nullptr;
  std::vector<char> open_;  // closing brackets of the containers skipValue is inside
  std::string scratch_;
};

}  // namespace tallywise
