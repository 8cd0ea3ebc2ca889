// Native answers from the C library's zone rules, so they follow the process's TZ.
#include <algorithm>
#include <ctime>

#include "civil_date.h"
#include "local_calendar_zone.h"

namespace tallywise::zone {

namespace {
constexpr std::int64_t kMsPerSecond = 1000;
}  // namespace

std::int64_t offsetMsAt(std::int64_t utcMs) {
  const std::time_t seconds = static_cast<std::time_t>(civil::floorDiv(utcMs, kMsPerSecond));
  std::tm local{};
#ifdef _WIN32
  if (localtime_s(&local, &seconds) != 0) return 0;
#else
  if (localtime_r(&seconds, &local) == nullptr) return 0;
#endif
  // The offset is the local wall time read as if it were UTC, less the instant (Windows' tm
  // has no tm_gmtoff).
  const std::int64_t wall = civil::daysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) * 86'400 +
                            (local.tm_hour * 60LL + local.tm_min) * 60 + local.tm_sec;
  return (wall - static_cast<std::int64_t>(seconds)) * kMsPerSecond;
}

// Resolved as Date resolves local times: a time repeated by a clock change is its earlier
// instant, and a time skipped by one is read with the offset in force before the change.
// (mktime cannot be used: it resolves repeated times from the previous call's guess.)
std::int64_t wallToEpochMs(int year, int month, int day, int hour, int minute, int second,
                           int millisecond) {
  const std::int64_t wall = civil::daysFromCivil(year, month, day) * civil::kMsPerDay +
                            ((hour * 60LL + minute) * 60 + second) * kMsPerSecond + millisecond;
  // Offsets change at most once in two days, so the offsets a day either side are the only
  // candidates.
  const std::int64_t before = offsetMsAt(wall - civil::kMsPerDay);
  const std::int64_t after = offsetMsAt(wall + civil::kMsPerDay);
  const std::int64_t early = wall - std::max(before, after);
  const std::int64_t late = wall - std::min(before, after);
  if (offsetMsAt(early) == wall - early) return early;
  if (offsetMsAt(late) == wall - late) return late;
  return wall - before;
}

}  // namespace tallywise::zone
