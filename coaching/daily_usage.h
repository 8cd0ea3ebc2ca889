// Tokens per local calendar day over the last 30 days, for the daily chart.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "session_figures.h"

namespace tallywise {

// One session's usage, placed at its end time.
struct UsagePoint {
  std::int64_t ts = 0;  // the session's endTs, ms since the Unix epoch
  double tokens = 0;    // the session's totalTokens
};

struct DailyUsageEntry {
  std::string label;  // month/day without leading zeros: "3/7", "12/25"
  double tokens = 0;

  friend bool operator==(const DailyUsageEntry&, const DailyUsageEntry&) = default;
};

struct DailyUsage {
  std::vector<DailyUsageEntry> entries;  // exactly 30, oldest first, today last
  double max = 1;  // the largest entry's tokens, at least 1 so an empty month divides safely

  friend bool operator==(const DailyUsage&, const DailyUsage&) = default;
};

// One point per session, in session order.
[[nodiscard]] std::vector<UsagePoint> usagePoints(std::span<const SessionFigures> sessions);

// Entry i (0 = oldest) is the local date of now - (29 - i) days; each sums the points whose ts
// falls on that local date (local_calendar.h decides dates). Points on other dates are ignored.
[[nodiscard]] DailyUsage dailyUsageSeries(std::span<const UsagePoint> points, std::int64_t now);

}  // namespace tallywise
