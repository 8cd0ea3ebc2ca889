// Native answers from the C library, so they follow the process's TZ.
#include <ctime>

#include "local_calendar_zone.h"

namespace tallywise::zone {

namespace {
constexpr std::int64_t kMsPerSecond = 1000;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}
}  // namespace

std::int64_t offsetMsAt(std::int64_t utcMs) {
  const std::time_t seconds = static_cast<std::time_t>(floorDiv(utcMs, kMsPerSecond));
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return 0;
  return static_cast<std::int64_t>(local.tm_gmtoff) * kMsPerSecond;
}

std::int64_t wallToEpochMs(int year, int month, int day, int hour, int minute, int second,
                           int millisecond) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;  // let the zone decide, as Date does
  const std::time_t seconds = std::mktime(&tm);
  return static_cast<std::int64_t>(seconds) * kMsPerSecond + millisecond;
}

}  // namespace tallywise::zone
