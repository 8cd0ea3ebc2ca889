#include "local_calendar.h"

#include "local_calendar_zone.h"

namespace tallywise {

namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Days since 1970-01-01 to a proleptic Gregorian date (Howard Hinnant's civil_from_days).
void civilFromDays(std::int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = floorDiv(z, 146097);
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

}  // namespace

std::int64_t localToEpochMs(const LocalDateTime& t) {
  return zone::wallToEpochMs(t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond);
}

LocalDateTime localFromEpochMs(std::int64_t epochMs) {
  const std::int64_t local = epochMs + zone::offsetMsAt(epochMs);
  const std::int64_t days = floorDiv(local, kMsPerDay);
  std::int64_t rest = local - days * kMsPerDay;
  LocalDateTime t;
  civilFromDays(days, t.year, t.month, t.day);
  t.hour = static_cast<int>(rest / 3'600'000);
  rest %= 3'600'000;
  t.minute = static_cast<int>(rest / 60'000);
  rest %= 60'000;
  t.second = static_cast<int>(rest / 1000);
  t.millisecond = static_cast<int>(rest % 1000);
  return t;
}

bool sameLocalDate(std::int64_t aMs, std::int64_t bMs) {
  const LocalDateTime a = localFromEpochMs(aMs);
  const LocalDateTime b = localFromEpochMs(bMs);
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

}  // namespace tallywise
