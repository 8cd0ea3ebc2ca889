#include "json_writer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tallywise {

namespace {

// Above 2^53 not every whole number is a double, so larger ones take the general path.
constexpr double kMaxSafeWhole = 9007199254740992.0;

// A positive finite double as 0.DIGITS × 10^point with the fewest digits that read back to
// the same double, and among those the closest to it (the digits JavaScript chooses).
struct Decimal {
  std::string digits;
  int point = 0;
};

double readBack(const Decimal& d) {
  const std::string text = "0." + d.digits + "e" + std::to_string(d.point);
  return std::strtod(text.c_str(), nullptr);
}

// The p-digit decimal nearest to v, from the C library's exactly rounded %e conversion.
Decimal nearestWithDigits(double v, int p) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.*e", p - 1, v);
  Decimal d;
  const char* c = buf;
  for (; *c != 'e'; ++c) {
    if (*c != '.') d.digits += *c;
  }
  d.point = std::atoi(c + 1) + 1;
  return d;
}

// The p-digit neighbour one unit in the last place up (step +1) or down (step -1).
Decimal neighbour(Decimal d, int step) {
  int i = static_cast<int>(d.digits.size()) - 1;
  const char wrapFrom = step > 0 ? '9' : '0';
  const char wrapTo = step > 0 ? '0' : '9';
  while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == wrapFrom) {
    d.digits[static_cast<std::size_t>(i)] = wrapTo;
    --i;
  }
  if (i < 0) {  // 99..9 + 1
    d.digits.insert(d.digits.begin(), '1');
    ++d.point;
    return d;
  }
  d.digits[static_cast<std::size_t>(i)] = static_cast<char>(d.digits[static_cast<std::size_t>(i)] + step);
  while (!d.digits.empty() && d.digits.front() == '0') {
    d.digits.erase(d.digits.begin());
    --d.point;
  }
  return d;
}

Decimal shortestDecimal(double v) {
  Decimal found;
  for (int p = 1; p <= 17; ++p) {
    Decimal nearest = nearestWithDigits(v, p);
    const double back = readBack(nearest);
    if (back == v) {
      found = std::move(nearest);
      break;
    }
    // Next to a power of two the round-trip interval is lopsided, so the neighbour on the far
    // side of v can read back when the nearest one does not.
    Decimal other = neighbour(nearest, back < v ? 1 : -1);
    if (!other.digits.empty() && readBack(other) == v) {
      found = std::move(other);
      break;
    }
  }
  while (found.digits.size() > 1 && found.digits.back() == '0') found.digits.pop_back();
  return found;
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
    out += std::to_string(static_cast<long long>(value));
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
  std::size_t plainFrom = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const bool surrogate = c == 0xED && i + 2 < text.size() &&
                           static_cast<unsigned char>(text[i + 1]) >= 0xA0 &&
                           static_cast<unsigned char>(text[i + 1]) <= 0xBF;
    if (c >= 0x20 && c != '"' && c != '\\' && !surrogate) continue;
    out.append(text, plainFrom, i - plainFrom);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (surrogate) {
          appendHex4(out, 0xD000u | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6 |
                              (static_cast<unsigned char>(text[i + 2]) & 0x3Fu));
          i += 2;
        } else {
          appendHex4(out, c);
        }
    }
    plainFrom = i + 1;
  }
  out.append(text, plainFrom);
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
