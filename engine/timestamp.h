// Transcript timestamps: ISO 8601 extended date-times, as Claude Code writes them
// (2025-06-01T12:34:56.789Z), read the way JavaScript's Date.parse reads that form.
#pragma once

#include <cstdint>
#include <string_view>

namespace tallywise {

// Whole milliseconds since 1970-01-01T00:00:00Z, or 0 when the text is not of the form
//   YYYY[-MM[-DD]][THH:mm[:ss[.f...]][Z|+hh:mm|-hh:mm]]   (or a signed six-digit year)
// or names an invalid or out-of-range time. A date alone is midnight UTC; a date-time
// without a zone is local time (the local-calendar seam). Fraction digits beyond the
// milliseconds are cut off; days beyond a month's length carry into the next month and
// 24:00 is the next midnight, as in Date.parse.
[[nodiscard]] std::int64_t parseTimestamp(std::string_view text);

}  // namespace tallywise
