/*
 * Reads usage against the limits a user has set. usageReport decodes the calls, drops duplicates,
 * cuts the windows and then compares the current window and the week with their limits. The order
 * of counted calls is made once and passed to both the windows and the tail.
 */
#include "usage_limits.h"

#include <cmath>
#include <utility>

namespace tallywise {
namespace {

bool inDollars(const UsageLimit& limit) { return limit.unit == "usd"; }

LimitReading reading(double used, double limit) {
  LimitReading r{.used = used, .limit = limit, .fraction = used / limit, .level = 0, .reachMs = std::nullopt};
  // The levels rise, so the last one reached stays: 92 used of 100 passes 75 and 90 but not 100,
  // giving 90.
  for (const std::int64_t level : {75, 90, 100}) {
    if (used * 100 >= limit * static_cast<double>(level)) r.level = level;
  }
  return r;
}

}  // namespace

bool isValidLimit(const UsageLimit& limit) {
  return std::isfinite(limit.amount) && limit.amount > 0 && (limit.unit == "tokens" || limit.unit == "usd");
}

LimitReading windowLimitReading(const CurrentWindow& current, const UsageLimit& limit, std::int64_t now) {
  const bool dollars = inDollars(limit);
  LimitReading r = reading(dollars ? current.costUsd : current.totalTokens, limit.amount);
  // Both burn rates become units per millisecond, to match now and endMs.
  const double perMs = dollars ? current.burnCostPerHour / 3'600'000 : current.burnTokensPerMinute / 60'000;
  if (r.used < limit.amount && perMs > 0) {
    // Rounded up to a whole millisecond: 1,000 tokens left at 600 a minute (0.01 per ms) are used
    // up 100,000 ms from now. The test for a positive rate prevents a division by zero.
    const auto reach = now + static_cast<std::int64_t>(std::ceil((limit.amount - r.used) / perMs));
    if (reach < current.endMs) r.reachMs = reach;
  }
  return r;
}

LimitReading weekLimitReading(const WeekUsage& week, const UsageLimit& limit) {
  return reading(inDollars(limit) ? week.costUsd : week.totalTokens, limit.amount);
}

Result<UsageReport> usageReport(const std::vector<CallSource>& sources, const ModelList& models, const UsageLimits& limits,
                                std::int64_t since, std::int64_t now, bool withTail) {
  const Result<UsageLog> log = usageLog(sources, models, since);
  if (!log.ok()) return Failure{log.error()};
  const std::vector<std::uint32_t> counted = countedCalls(log.value().calls);
  UsageReport report;
  report.usage = usageWindows(log.value(), counted, now);
  const UsageWindows& usage = report.usage;
  if (limits.window && usage.current) report.windowLimit = windowLimitReading(*usage.current, *limits.window, now);
  if (limits.week) report.weekLimit = weekLimitReading(usage.week, *limits.week);
  if (withTail) report.tail = usageTail(log.value(), sources, counted, usage, now);
  return report;
}

}  // namespace tallywise
