#include "rfc3339.h"

#include <optional>

namespace tallywise {
namespace {

// The `width`-digit number at `at`, or nothing when a character there is not a digit.
std::optional<int> digits(std::string_view text, std::size_t at, std::size_t width) {
  if (at + width > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = at; i < at + width; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

bool at(std::string_view text, std::size_t index, char wanted) { return index < text.size() && text[index] == wanted; }

bool atEither(std::string_view text, std::size_t index, char upper) {
  return at(text, index, upper) || at(text, index, static_cast<char>(upper - 'A' + 'a'));
}

int daysInMonth(int year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

bool isRfc3339DateTime(std::string_view text) {
  const auto year = digits(text, 0, 4);
  const auto month = digits(text, 5, 2);
  const auto day = digits(text, 8, 2);
  const auto hour = digits(text, 11, 2);
  const auto minute = digits(text, 14, 2);
  const auto second = digits(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return false;
  if (!at(text, 4, '-') || !at(text, 7, '-') || !atEither(text, 10, 'T') || !at(text, 13, ':') || !at(text, 16, ':')) {
    return false;
  }
  if (*month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month)) return false;
  if (*hour > 23 || *minute > 59 || *second > 60) return false;  // 60: a leap second

  std::size_t next = 19;
  if (at(text, next, '.')) {
    const std::size_t first = ++next;
    while (digits(text, next, 1)) ++next;
    if (next == first) return false;
  }
  if (atEither(text, next, 'Z')) return next + 1 == text.size();
  if (!at(text, next, '+') && !at(text, next, '-')) return false;
  const auto offsetHour = digits(text, next + 1, 2);
  const auto offsetMinute = digits(text, next + 4, 2);
  return offsetHour && offsetMinute && *offsetHour <= 23 && *offsetMinute <= 59 && at(text, next + 3, ':') &&
         next + 6 == text.size();
}

}  // namespace tallywise
