// This week's and last week's usage: rolling 7-day windows measured back from now (ms since
// the Unix epoch), each session counted whole by its end time.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "session_figures.h"

namespace tallywise {

struct WeekTotals {
  double thisWeekTokens = 0;
  double lastWeekTokens = 0;
  double thisWeekCostUsd = 0;

  friend bool operator==(const WeekTotals&, const WeekTotals&) = default;
};

// This week: sessions that ended less than 7 days before now, or after now. Last week: those
// that ended 7 days ago or more but less than 14.
[[nodiscard]] WeekTotals weekTotals(std::span<const SessionFigures> sessions, std::int64_t now);

// "▲ 20% vs last week" / "▼ 12% vs last week", or "first week of data" while last week has no
// tokens.
[[nodiscard]] std::string weekChangeText(const WeekTotals& totals);

}  // namespace tallywise
