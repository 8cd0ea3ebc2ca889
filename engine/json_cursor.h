// A position in one JSON text and the grammar's steps over it, shared by the tree parser
// (json_value.h) and the record reader (json_members.h), so both accept exactly what
// JavaScript's JSON.parse accepts and refuse nesting beyond the same depth. Each step takes the
// cursor at the first byte of what it reads (white space already skipped) and returns false
// when the text is not valid JSON there; the cursor is then left somewhere inside.
#pragma once

#include <string_view>

#include "json_lex.h"

namespace tallywise {

// Nesting deeper than this is refused rather than risking the (small, in wasm) stack. The
// document is at depth 0, its elements and members at 1, and so on.
inline constexpr int kMaxJsonDepth = 256;

class JsonCursor {
 public:
  explicit JsonCursor(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  // Whether the next byte is c; false at the end.
  [[nodiscard]] bool at(char c) const { return p_ < end_ && *p_ == c; }
  // Whether a number starts here (the grammar's only other start is a byte of a literal).
  [[nodiscard]] bool atNumber() const { return p_ < end_ && (*p_ == '-' || (*p_ >= '0' && *p_ <= '9')); }

  void skipSpace() { p_ = json::skipSpace(p_, end_); }
  // After the document: nothing but white space may follow.
  [[nodiscard]] bool finish() {
    skipSpace();
    return p_ == end_;
  }

  [[nodiscard]] bool string(json::RawString& out) { return at('"') && step(json::scanString(p_ + 1, end_, out)); }
  [[nodiscard]] bool number(double& out) {
    const char* begin = p_;
    if (!step(json::scanNumber(p_, end_))) return false;
    out = json::numberValue(begin, p_);
    return true;
  }
  // true, false or null.
  [[nodiscard]] bool literal(std::string_view word) { return step(json::scanLiteral(p_, end_, word)); }

  // An object member's name and the colon after it; leaves the cursor at the member's value.
  [[nodiscard]] bool memberName(json::RawString& name) {
    if (!string(name)) return false;
    skipSpace();
    if (!at(':')) return false;
    ++p_;
    skipSpace();
    return true;
  }

  // Whether the member name here is name as it stands (no escapes; name holds none of the bytes
  // a JSON string escapes): then steps past it and the colon to the member's value, else stays.
  // One comparison, where memberName would scan the name and the caller compare it after.
  [[nodiscard]] bool memberNamed(const char* name) {
    if (!at('"')) return false;
    const char* q = p_ + 1;
    for (; *name != '\0'; ++name, ++q) {
      if (q == end_ || *q != *name) return false;
    }
    if (q == end_ || *q != '"') return false;
    q = json::skipSpace(q + 1, end_);
    if (q == end_ || *q != ':') return false;
    p_ = json::skipSpace(q + 1, end_);
    return true;
  }

  // The cursor is at an opening bracket. Calls item() at each element or member (at its first
  // byte), which must consume it, and reads the commas and the closing bracket around them.
  template <class Item>
  [[nodiscard]] bool items(char closing, Item&& item) {
    bool more = open(closing);
    while (more) {
      if (!item() || !next(closing, more)) return false;
    }
    return true;
  }

  // items() in two steps, for a reader that walks the items itself. open: the cursor is at an
  // opening bracket; steps into it and tells whether an item follows (else it steps past the
  // closing bracket too).
  [[nodiscard]] bool open(char closing) {
    ++p_;
    skipSpace();
    if (!at(closing)) return true;
    ++p_;
    return false;
  }
  // next: after an item, steps past the comma and tells through more that another item
  // follows, or past the closing bracket; false when neither is there.
  [[nodiscard]] bool next(char closing, bool& more) {
    skipSpace();
    more = at(',');
    if (!more && !at(closing)) return false;
    ++p_;
    if (more) skipSpace();
    return true;
  }

  // Validates one value of any kind at depth and steps past it, keeping nothing.
  [[nodiscard]] bool skipValue(int depth);

 private:
  bool step(const char* to) {
    if (to == nullptr) return false;
    p_ = to;
    return true;
  }

  const char* p_;
  const char* end_;
};

}  // namespace tallywise
