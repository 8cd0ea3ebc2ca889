#include "timestamp.h"

#include "civil_date.h"
#include "local_calendar.h"

namespace tallywise {

namespace {

constexpr std::int64_t kMsPerMinute = 60'000;
// The range of a JavaScript Date: 100,000,000 days either side of the epoch.
constexpr std::int64_t kMaxTimeMs = 8'640'000'000'000'000;

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // Reads exactly n digits as a number.
  bool digits(int n, int& out) {
    if (text_.size() - pos_ < static_cast<std::size_t>(n)) return false;
    int value = 0;
    for (int i = 0; i < n; ++i) {
      const char c = text_[pos_ + static_cast<std::size_t>(i)];
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    pos_ += static_cast<std::size_t>(n);
    out = value;
    return true;
  }

  bool take(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  [[nodiscard]] bool atEnd() const { return pos_ == text_.size(); }

  // One or more fraction digits; the first three are the milliseconds.
  bool fraction(int& ms) {
    ms = 0;
    int count = 0;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
      if (count < 3) ms = ms * 10 + (text_[pos_] - '0');
      ++count;
      ++pos_;
    }
    for (int i = count; i < 3; ++i) ms *= 10;
    return count > 0;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

bool readYear(Reader& r, int& year) {
  if (r.take('+')) return r.digits(6, year);
  if (r.take('-')) {
    if (!r.digits(6, year) || year == 0) return false;  // -000000 is refused
    year = -year;
    return true;
  }
  return r.digits(4, year);
}

}  // namespace

std::int64_t parseTimestamp(std::string_view text) {
  Reader r(text);
  int year = 0;
  int month = 1;
  int day = 1;
  if (!readYear(r, year)) return 0;
  if (r.take('-')) {
    if (!r.digits(2, month) || month < 1 || month > 12) return 0;
    if (r.take('-') && (!r.digits(2, day) || day < 1 || day > 31)) return 0;
  }
  const std::int64_t days = civil::daysFromCivil(year, month, day);
  std::int64_t ms = 0;
  if (r.atEnd()) {
    ms = days * civil::kMsPerDay;  // a date alone is UTC
  } else {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int milli = 0;
    if (!r.take('T') || !r.digits(2, hour) || !r.take(':') || !r.digits(2, minute)) return 0;
    if (r.take(':')) {
      if (!r.digits(2, second)) return 0;
      if (r.take('.') && !r.fraction(milli)) return 0;
    }
    if (hour > 24 || minute > 59 || second > 59) return 0;
    if (hour == 24 && (minute != 0 || second != 0 || milli != 0)) return 0;
    const std::int64_t timeOfDay = ((hour * 60 + minute) * 60 + second) * 1000LL + milli;
    if (r.atEnd()) {
      // Without a zone: local wall-clock time. Years beyond the seam's int range fall
      // outside a Date's range anyway.
      if (days < -kMaxTimeMs / civil::kMsPerDay - 1 || days > kMaxTimeMs / civil::kMsPerDay + 1) return 0;
      ms = localToEpochMs({year, month, day, hour, minute, second, milli});
    } else {
      std::int64_t offsetMs = 0;
      if (!r.take('Z')) {
        const bool east = r.take('+');
        if (!east && !r.take('-')) return 0;
        int offH = 0;
        int offM = 0;
        if (!r.digits(2, offH) || !r.take(':') || !r.digits(2, offM)) return 0;
        if (offH > 23 || offM > 59) return 0;
        offsetMs = (offH * 60 + offM) * kMsPerMinute * (east ? 1 : -1);
      }
      if (!r.atEnd()) return 0;
      ms = days * civil::kMsPerDay + timeOfDay - offsetMs;
    }
  }
  if (ms < -kMaxTimeMs || ms > kMaxTimeMs) return 0;
  return ms;
}

}  // namespace tallywise
