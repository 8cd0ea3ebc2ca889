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

// The same within one line of JSON Lines text: a line feed ends the line, not a space.
inline const char* skipSpaceInLine(const char* p, const char* end) {
  while (p < end && (*p == ' ' || *p == '\t' || *p == '\r')) ++p;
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

// q is at a backslash inside a string: the position past the escape, or nullptr when it is
// not one of \" \\ \/ \b \f \n \r \t \uXXXX.
inline const char* skipEscape(const char* q, const char* end) {
  if (end - q < 2) return nullptr;
  switch (q[1]) {
    case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
      return q + 2;
    case 'u':
      if (end - q < 6 || !isHex(q[2]) || !isHex(q[3]) || !isHex(q[4]) || !isHex(q[5])) return nullptr;
      return q + 6;
    default:
      return nullptr;
  }
}

// p is just past the opening quote. Validates the string and fills out; returns the position
// past the closing quote. Works on 64-byte blocks: one mask per block marks every quote,
// backslash and control character, and escapes are stepped over within the mask, so long
// texts and texts dense with escapes (code, logs) are skipped in bulk alike.
inline const char* scanString(const char* p, const char* end, RawString& out) {
  out.begin = p;
  out.escaped = false;
  while (end - p >= 64) {
    std::uint64_t stops = scan::bits64(p, scan::stringStops);
    const char* resume = p + 64;
    while (stops != 0) {
      const char* q = p + scan::lowestBit(stops);
      if (*q == '"') {
        out.end = q;
        return q + 1;
      }
      if (*q != '\\') return nullptr;  // a raw control character
      const char* next = skipEscape(q, end);
      if (next == nullptr) return nullptr;
      out.escaped = true;
      if (next - p >= 64) {
        resume = next;
        break;
      }
      stops &= ~std::uint64_t{0} << (next - p);  // stops inside the escape do not count
    }
    p = resume;
  }
  while (p < end) {
    const char c = *p;
    if (c == '"') {
      out.end = p;
      return p + 1;
    }
    if (c == '\\') {
      p = skipEscape(p, end);
      if (p == nullptr) return nullptr;
      out.escaped = true;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      return nullptr;
    } else {
      ++p;
    }
  }
  return nullptr;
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
