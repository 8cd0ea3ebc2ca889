// The two primitives each platform supplies to local_calendar.cpp.
#pragma once

#include <cstdint>

namespace tallywise::zone {

// Local time minus UTC at the instant utcMs, in ms (east of UTC is positive).
[[nodiscard]] std::int64_t offsetMsAt(std::int64_t utcMs);

// The instant of a local wall-clock time (fields may be out of range and carry over).
[[nodiscard]] std::int64_t wallToEpochMs(int year, int month, int day, int hour, int minute,
                                         int second, int millisecond);

}  // namespace tallywise::zone
