// The lexical pieces of JSON shared by the transcript line reader and the record reader:
// white space, strings, numbers and literals, with exactly the grammar JavaScript's JSON.parse
// accepts. Each scanner takes the position of its first byte and the end of the text, and
// returns the position just past what it read, or nullptr when the text is not valid there.
// Input is UTF-8; bytes from 0x80 up are accepted inside strings as they stand.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "byte_scan.h"

namespace tallywise::json {

inline bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

inline const char* skipSpace(const char* p, const char* end) {
  while (p < end && isJsonSpace(*p)) ++p;
  return p;
}

// The contents of a scanned string, between its quotes, still in escaped form.
struct RawString {
  const char* begin = nullptr;
  const char* end = nullptr;
  bool escaped = false;  // holds at least one backslash escape

  [[nodiscard]] std::string_view raw() const {
    return {begin, static_cast<std::size_t>(end - begin)};
  }
};

inline bool isHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// p is just past the opening quote. Validates the string and fills out; returns the position
// past the closing quote. Long runs without escapes are skipped in bulk.
inline const char* scanString(const char* p, const char* end, RawString& out) {
  out.begin = p;
  out.escaped = false;
  for (;;) {
    p = scan::findStringStop(p, end);
    if (p == end) return nullptr;
    const char c = *p;
    if (c == '"') {
      out.end = p;
      return p + 1;
    }
    if (c != '\\') return nullptr;  // a raw control character
    out.escaped = true;
    if (end - p < 2) return nullptr;
    switch (p[1]) {
      case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
        p += 2;
        break;
      case 'u':
        if (end - p < 6 || !isHex(p[2]) || !isHex(p[3]) || !isHex(p[4]) || !isHex(p[5])) {
          return nullptr;
        }
        p += 6;
        break;
      default:
        return nullptr;
    }
  }
}

// Appends the decoded text of a validated string to out as UTF-8. A surrogate pair written as
// two escapes becomes one four-byte character; a lone surrogate escape becomes its three-byte
// generalized UTF-8 form, which the writer turns back into the same escape.
void appendDecoded(std::string& out, const RawString& s);

[[nodiscard]] std::string decoded(const RawString& s);

// Length in UTF-16 code units of the string's decoded text, computed without decoding: a
// four-byte character counts 2, every escape (\uXXXX included) counts 1.
[[nodiscard]] std::int64_t utf16Length(const RawString& s);

// Validates a number (-?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?) starting at p.
inline const char* scanNumber(const char* p, const char* end) {
  auto digits = [&](const char* q) {
    while (q < end && *q >= '0' && *q <= '9') ++q;
    return q;
  };
  if (p < end && *p == '-') ++p;
  if (p == end) return nullptr;
  if (*p == '0') {
    ++p;
  } else if (*p >= '1' && *p <= '9') {
    p = digits(p + 1);
  } else {
    return nullptr;
  }
  if (p < end && *p == '.') {
    const char* q = digits(p + 1);
    if (q == p + 1) return nullptr;
    p = q;
  }
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    const char* q = digits(p);
    if (q == p) return nullptr;
    p = q;
  }
  return p;
}

// The double nearest to a validated number text (ties to even), as JSON.parse gives it;
// infinite when the magnitude is too large for a double.
[[nodiscard]] double numberValue(const char* begin, const char* end);

// Validates the literal word (true, false or null) at p.
inline const char* scanLiteral(const char* p, const char* end, std::string_view word) {
  if (static_cast<std::size_t>(end - p) < word.size()) return nullptr;
  if (std::string_view(p, word.size()) != word) return nullptr;
  return p + word.size();
}

}  // namespace tallywise::json
