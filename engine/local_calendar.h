// The one seam for local-calendar questions (the user's time zone). The page answers them
// from JavaScript's Date (engine.wasm imports two functions); native builds answer them from
// the C library, following the process's TZ.
#pragma once

#include <cstdint>

namespace tallywise {

// A wall-clock time in the local time zone. Years are literal (year 50 is year 50 AD).
struct LocalDateTime {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;

  friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

// The instant of a local wall-clock time, in ms since the Unix epoch, resolved as JavaScript's
// Date resolves local times (a time skipped or repeated by a clock change takes the zone's
// choice). Out-of-range fields carry over (minute 60 is the next hour).
[[nodiscard]] std::int64_t localToEpochMs(const LocalDateTime& local);

// The local wall-clock time of an instant given in ms since the Unix epoch.
[[nodiscard]] LocalDateTime localFromEpochMs(std::int64_t epochMs);

// True when two instants fall on the same local calendar date.
[[nodiscard]] bool sameLocalDate(std::int64_t aMs, std::int64_t bMs);

}  // namespace tallywise
