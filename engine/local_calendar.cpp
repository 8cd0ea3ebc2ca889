#include "local_calendar.h"

#include "civil_date.h"
#include "local_calendar_zone.h"

namespace tallywise {

std::int64_t localToEpochMs(const LocalDateTime& t) {
  return zone::wallToEpochMs(t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond);
}

LocalDateTime localFromEpochMs(std::int64_t epochMs) {
  const std::int64_t local = epochMs + zone::offsetMsAt(epochMs);
  const std::int64_t days = civil::floorDiv(local, civil::kMsPerDay);
  std::int64_t rest = local - days * civil::kMsPerDay;
  LocalDateTime t;
  civil::civilFromDays(days, t.year, t.month, t.day);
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
