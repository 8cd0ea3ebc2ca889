#include "week_usage.h"

#include <cmath>

#include "number_text.h"

namespace tallywise {

namespace {
constexpr std::int64_t kWeekMs = 604'800'000;
}  // namespace

WeekTotals weekTotals(std::span<const SessionFigures> sessions, std::int64_t now) {
  WeekTotals totals;
  for (const SessionFigures& session : sessions) {
    const std::int64_t age = now - session.endTs;  // negative for an end in the future
    if (age < kWeekMs) {
      totals.thisWeekTokens += session.totalTokens;
      totals.thisWeekCostUsd += session.estCostUsd;
    } else if (age < 2 * kWeekMs) {
      totals.lastWeekTokens += session.totalTokens;
    }
  }
  return totals;
}

std::string weekChangeText(const WeekTotals& totals) {
  if (!(totals.lastWeekTokens > 0)) return "first week of data";
  const bool up = totals.thisWeekTokens > totals.lastWeekTokens;
  // Rounded before the sign is dropped, so a fall of 12.5% shows as 12%.
  const double pct =
      roundHalfUp((totals.thisWeekTokens - totals.lastWeekTokens) / totals.lastWeekTokens * 100);
  return std::string(up ? "\u25B2 " : "\u25BC ") + plainWhole(std::fabs(pct)) + "% vs last week";
}

}  // namespace tallywise
