#include "json_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "byte_scan.h"

namespace tallywise {

namespace {

// Above 2^53 not every whole number is a double, so larger ones take the general path.
constexpr double kMaxSafeWhole = 9007199254740992.0;

// A positive finite double as 0.DIGITS × 10^point with the fewest digits that read back to
// the same double, and among those the closest to it: the digits JavaScript chooses, which
// the shortest form of std::to_chars gives.
struct Decimal {
  std::string digits;
  int point = 0;
};

Decimal shortestDecimal(double v) {
  char buf[32];
  const char* end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific).ptr;
  const char* e = std::find(static_cast<const char*>(buf), end, 'e');
  Decimal d;
  for (const char* c = buf; c != e; ++c) {
    if (*c != '.') d.digits += *c;
  }
  int exponent = 0;
  std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
  d.point = exponent + 1;
  return d;
}

void appendHex4(std::string& out, unsigned unit) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[unit >> shift & 0xF];
}

}  // namespace

void appendJsNumber(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  if (value == 0) {
    out += '0';
    return;
  }
  if (value == std::trunc(value) && std::fabs(value) < kMaxSafeWhole) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, static_cast<long long>(value)).ptr);
    return;
  }
  if (value < 0) out += '-';
  const Decimal d = shortestDecimal(std::fabs(value));
  const int k = static_cast<int>(d.digits.size());
  const int n = d.point;
  if (k <= n && n <= 21) {
    out += d.digits;
    out.append(static_cast<std::size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    out.append(d.digits, 0, static_cast<std::size_t>(n));
    out += '.';
    out.append(d.digits, static_cast<std::size_t>(n));
  } else if (-6 < n && n <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-n), '0');
    out += d.digits;
  } else {
    out += d.digits[0];
    if (k > 1) {
      out += '.';
      out.append(d.digits, 1);
    }
    out += 'e';
    out += n - 1 >= 0 ? '+' : '-';
    out += std::to_string(std::abs(n - 1));
  }
}

void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  const char* p = text.data();
  const char* const end = p + text.size();
  for (;;) {
    const char* stop = scan::findFirst(p, end, scan::writeStops);
    out.append(p, stop);
    if (stop == end) break;
    const auto c = static_cast<unsigned char>(*stop);
    p = stop + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case 0xED:
        if (end - stop > 2 && static_cast<unsigned char>(stop[1]) >= 0xA0 &&
            static_cast<unsigned char>(stop[1]) <= 0xBF) {
          appendHex4(out, 0xD000u | (static_cast<unsigned char>(stop[1]) & 0x3Fu) << 6 |
                              (static_cast<unsigned char>(stop[2]) & 0x3Fu));
          p = stop + 3;
        } else {
          out += static_cast<char>(c);
        }
        break;
      default: appendHex4(out, c);
    }
  }
  out += '"';
}

void JsonWriter::separate() {
  if (needComma_) out_ += ',';
}

void JsonWriter::open(char bracket) {
  separate();
  out_ += bracket;
  needComma_ = false;
}

void JsonWriter::close(char bracket) {
  out_ += bracket;
  needComma_ = true;
}

void JsonWriter::key(std::string_view name) {
  separate();
  appendJsonString(out_, name);
  out_ += ':';
  needComma_ = false;
}

void JsonWriter::value(std::string_view text) {
  separate();
  appendJsonString(out_, text);
  needComma_ = true;
}

void JsonWriter::value(bool flag) {
  separate();
  out_ += flag ? "true" : "false";
  needComma_ = true;
}

void JsonWriter::value(double number) {
  separate();
  appendJsNumber(out_, number);
  needComma_ = true;
}

void JsonWriter::null() { raw("null"); }

void JsonWriter::raw(std::string_view json) {
  separate();
  out_ += json;
  needComma_ = true;
}

}  // namespace tallywise
