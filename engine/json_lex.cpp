#include "json_lex.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>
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
// Digits that a 64-bit mantissa holds whatever they are.
constexpr std::ptrdiff_t kMaxWholeDigits = 19;
// Longer number texts are copied to the heap for strtod.
constexpr std::size_t kShortNumber = 63;

}  // namespace

BlockEnd settleEscapedBlock(const scan::StringMasks& masks, const char* block, const char* limit,
                            std::uint64_t& carry, bool& escaped, unsigned& quote) {
  return settleEscapes(masks, block, limit, carry, escaped, quote, scan::escapeLetters);
}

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
  const char* const digitsFrom = p;
  const auto takeDigits = [&] {
    for (; p < end && static_cast<unsigned>(*p - '0') < 10; ++p) {
      mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    }
  };
  takeDigits();
  std::ptrdiff_t fractionDigits = 0;
  if (p < end && *p == '.') {
    const char* const fractionFrom = ++p;
    takeDigits();
    fractionDigits = p - fractionFrom;
  }
  // Up to 19 digits (leading zeros counted) the mantissa has not wrapped; an exponent goes the
  // long way too.
  const std::ptrdiff_t digits = p - digitsFrom - (fractionDigits > 0 ? 1 : 0);
  if (p == end && digits <= kMaxWholeDigits && mantissa <= kMaxExactMantissa &&
      fractionDigits < std::ssize(kExactPowersOfTen)) {
    const double magnitude = static_cast<double>(mantissa) / kExactPowersOfTen[fractionDigits];
    return negative ? -magnitude : magnitude;
  }
  // strtod needs a terminated text; numbers are short.
  char text[kShortNumber + 1];
  const auto length = static_cast<std::size_t>(end - begin);
  if (length > kShortNumber) return std::strtod(std::string(begin, end).c_str(), nullptr);
  std::memcpy(text, begin, length);
  text[length] = '\0';
  return std::strtod(text, nullptr);
}

}  // namespace tallywise::json
