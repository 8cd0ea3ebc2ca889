#include "daily_usage.h"

#include <algorithm>
#include <map>

#include "local_calendar.h"

namespace tallywise {

namespace {

constexpr std::int64_t kDayMs = 86'400'000;
constexpr int kDays = 30;
// A local time is less than a day from UTC, so a point more than three days before the first
// day's step (a day for the point's offset, one for the step's, one for the step's date
// beginning before it) cannot fall on any date of the series. Such points are passed over
// without asking the local calendar, which in engine.wasm is a call out to JavaScript per
// point.
constexpr std::int64_t kNoSeriesDateBeforeFirstStepMs = 3 * kDayMs;

std::int64_t dateKey(const LocalDateTime& t) {
  return std::int64_t{t.year} * 10'000 + t.month * 100 + t.day;
}

}  // namespace

std::vector<UsagePoint> usagePoints(std::span<const SessionFigures> sessions) {
  std::vector<UsagePoint> points;
  points.reserve(sessions.size());
  for (const SessionFigures& session : sessions)
    points.push_back({session.endTs, session.totalTokens});
  return points;
}

DailyUsage dailyUsageSeries(std::span<const UsagePoint> points, std::int64_t now) {
  const std::int64_t earliest = now - (kDays - 1) * kDayMs - kNoSeriesDateBeforeFirstStepMs;
  std::map<std::int64_t, double> tokensOn;
  for (const UsagePoint& point : points) {
    if (point.ts >= earliest) tokensOn[dateKey(localFromEpochMs(point.ts))] += point.tokens;
  }

  DailyUsage series;
  series.entries.reserve(kDays);
  for (int i = kDays - 1; i >= 0; --i) {
    // Steps of 24 hours, not calendar days: across a clock change a date may repeat or be skipped.
    const LocalDateTime day = localFromEpochMs(now - i * kDayMs);
    const auto found = tokensOn.find(dateKey(day));
    series.entries.push_back({std::to_string(day.month) + "/" + std::to_string(day.day),
                              found == tokensOn.end() ? 0 : found->second});
    series.max = std::max(series.max, series.entries.back().tokens);
  }
  return series;
}

}  // namespace tallywise
