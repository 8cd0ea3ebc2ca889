// JavaScript's String.prototype.trim over UTF-8 text: the characters it removes are white space
// (tab, vertical tab, form feed, space, no-break space, the byte-order mark U+FEFF and every
// other space separator: U+1680, U+2000..U+200A, U+202F, U+205F, U+3000) and line terminators
// (line feed, carriage return, U+2028, U+2029). U+0085, U+180E and U+200B are not among them.
#pragma once

#include <cstddef>

namespace tallywise {

// Byte length of the trimmed character that starts at p, or 0 when p starts none.
inline std::size_t trimmedCharAt(const char* p, const char* end) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  const auto left = static_cast<std::size_t>(end - p);
  switch (u[0]) {
    case ' ': case '\t': case '\n': case '\v': case '\f': case '\r':
      return 1;
    case 0xC2:
      return left >= 2 && u[1] == 0xA0 ? 2 : 0;
    case 0xE1:
      return left >= 3 && u[1] == 0x9A && u[2] == 0x80 ? 3 : 0;
    case 0xE2:
      if (left < 3) return 0;
      if (u[1] == 0x80) {
        const unsigned c = u[2];
        return (c >= 0x80 && c <= 0x8A) || c == 0xA8 || c == 0xA9 || c == 0xAF ? 3 : 0;
      }
      return u[1] == 0x81 && u[2] == 0x9F ? 3 : 0;
    case 0xE3:
      return left >= 3 && u[1] == 0x80 && u[2] == 0x80 ? 3 : 0;
    case 0xEF:
      return left >= 3 && u[1] == 0xBB && u[2] == 0xBF ? 3 : 0;
    default:
      return 0;
  }
}

// Past the trimmed characters at p within one line: stops at a line feed, which ends the line.
inline const char* skipTrimmedInLine(const char* p, const char* end) {
  while (p < end && *p != '\n') {
    const std::size_t n = trimmedCharAt(p, end);
    if (n == 0) break;
    p += n;
  }
  return p;
}

}  // namespace tallywise
