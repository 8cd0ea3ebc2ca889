#include "json_lex.h"

#include <cstdlib>
#include <string>

namespace tallywise::json {

namespace {

unsigned hexValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  return static_cast<unsigned>(c - 'A' + 10);
}

unsigned hex4(const char* p) {
  return hexValue(p[0]) << 12 | hexValue(p[1]) << 8 | hexValue(p[2]) << 4 | hexValue(p[3]);
}

void appendCodePoint(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool isHighSurrogate(unsigned u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(unsigned u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Powers of ten that a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t kMaxExactMantissa = std::uint64_t{1} << 53;

}  // namespace

void appendDecoded(std::string& out, const RawString& s) {
  const char* p = s.begin;
  while (p < s.end) {
    const char* plainEnd = p;
    while (plainEnd < s.end && *plainEnd != '\\') ++plainEnd;
    out.append(p, plainEnd);
    p = plainEnd;
    if (p == s.end) break;
    const char kind = p[1];
    if (kind != 'u') {
      switch (kind) {
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        default: out += kind; break;  // " \ /
      }
      p += 2;
      continue;
    }
    unsigned unit = hex4(p + 2);
    p += 6;
    if (isHighSurrogate(unit) && s.end - p >= 6 && p[0] == '\\' && p[1] == 'u') {
      const unsigned low = hex4(p + 2);
      if (isLowSurrogate(low)) {
        appendCodePoint(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        p += 6;
        continue;
      }
    }
    appendCodePoint(out, unit);
  }
}

std::string decoded(const RawString& s) {
  if (!s.escaped) return std::string(s.raw());
  std::string out;
  out.reserve(s.raw().size());
  appendDecoded(out, s);
  return out;
}

std::int64_t utf16Length(const RawString& s) {
  if (!s.escaped) return scan::utf16UnitsOfUtf8(s.begin, s.end);
  std::int64_t units = 0;
  const char* p = s.begin;
  while (p < s.end) {
    const char* escape = scan::findByte(p, s.end, '\\');
    units += scan::utf16UnitsOfUtf8(p, escape);
    if (escape == s.end) break;
    units += 1;
    p = escape + (escape[1] == 'u' ? 6 : 2);
  }
  return units;
}

double numberValue(const char* begin, const char* end) {
  // Whole numbers and short decimals (every token counter, every catalog price) are exact in
  // a double, and one correctly rounded division by an exact power of ten keeps them exact.
  const char* p = begin;
  const bool negative = *p == '-';
  if (negative) ++p;
  std::uint64_t mantissa = 0;
  int digits = 0;
  int fractionDigits = 0;
  bool inFraction = false;
  bool simple = true;
  for (; p < end; ++p) {
    const char c = *p;
    if (c == '.') {
      inFraction = true;
      continue;
    }
    if (c == 'e' || c == 'E' || digits >= 19) {
      simple = false;
      break;
    }
    mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
    if (mantissa != 0) ++digits;
    if (inFraction) ++fractionDigits;
  }
  if (simple && mantissa <= kMaxExactMantissa && fractionDigits <= 22) {
    const double magnitude =
        static_cast<double>(mantissa) / kExactPowersOfTen[fractionDigits];
    return negative ? -magnitude : magnitude;
  }
  const std::string text(begin, end);
  return std::strtod(text.c_str(), nullptr);
}

}  // namespace tallywise::json
