#include "number_text.h"

#include <cmath>
#include <cstdio>

namespace tallywise {

namespace {

// Digits of a whole-valued double. "%.0f" prints such a value exactly and never groups, and
// it has no decimal point, so LC_NUMERIC cannot touch it.
std::string wholeDigits(double whole) {
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.0f", whole == 0 ? 0.0 : whole);  // no "-0"
  return buf;
}

}  // namespace

double roundHalfUp(double value) {
  const double below = std::floor(value);
  // value - floor(value) is exact for doubles, so the half test is exact too.
  return value - below >= 0.5 ? below + 1 : below;
}

std::string plainWhole(double value) { return wholeDigits(roundHalfUp(value)); }

std::string groupedWhole(double value) {
  const std::string digits = wholeDigits(roundHalfUp(value));
  const std::size_t sign = digits[0] == '-' ? 1 : 0;
  std::string out = digits.substr(0, sign);
  const std::size_t count = digits.size() - sign;
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0 && (count - i) % 3 == 0) out += ',';
    out += digits[sign + i];
  }
  return out;
}

std::string oneDecimal(double value) {
  // tenths = floor(10 * value + 1/2) taken on the exact value: the estimate is corrected with
  // fma, whose single rounding keeps the sign of 20 * value - (2k + 1) exact.
  double tenths = std::floor(value * 10 + 0.5);
  while (std::fma(20.0, value, -(2 * tenths - 1)) < 0) tenths -= 1;
  while (std::fma(20.0, value, -(2 * tenths + 1)) >= 0) tenths += 1;
  const bool negative = tenths < 0;
  const double magnitude = std::fabs(tenths);
  const double units = std::floor(magnitude / 10);
  const int digit = static_cast<int>(magnitude - units * 10);
  std::string text = negative ? "-" : "";
  text += wholeDigits(units);
  text += '.';
  text += static_cast<char>('0' + digit);
  return text;
}

}  // namespace tallywise
