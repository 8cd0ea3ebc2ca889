// The limits a user sets on a usage window and on the week, read against the usage: how much
// is used, the warning level reached, and when the window's burn rate reaches its limit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "usage_windows.h"

namespace tallywise {

// A limit in tokens (input + output + cache read + cache write) or in US dollars.
struct UsageLimit {
  double amount = 0;             // more than 0
  std::string unit = "tokens";  // "tokens" or "usd"

  friend bool operator==(const UsageLimit&, const UsageLimit&) = default;
};

// The user's limits; none is set by default.
struct UsageLimits {
  std::optional<UsageLimit> window;
  std::optional<UsageLimit> week;

  friend bool operator==(const UsageLimits&, const UsageLimits&) = default;
};

struct LimitReading {
  double used = 0;  // in the limit's unit
  double limit = 0;
  double fraction = 0;     // used / limit
  std::int64_t level = 0;  // the highest of 75, 90 and 100 (per cent) reached, else 0
  // When the current window's burn rate reaches the limit, if that is before the window's end
  // and the limit is not reached yet.
  std::optional<std::int64_t> reachMs;

  friend bool operator==(const LimitReading&, const LimitReading&) = default;
};

// The windows with each set limit read against the current window and the week, and what the
// clock's figures read from now on.
struct UsageReport {
  UsageWindows usage;
  std::optional<LimitReading> windowLimit;  // null without a limit or a current window
  std::optional<LimitReading> weekLimit;    // null without a limit
  UsageTail tail;

  friend bool operator==(const UsageReport&, const UsageReport&) = default;
};

// Whether a limit is one a user can set: a finite amount above 0 in "tokens" or "usd".
[[nodiscard]] bool isValidLimit(const UsageLimit& limit);

[[nodiscard]] LimitReading windowLimitReading(const CurrentWindow& current, const UsageLimit& limit, std::int64_t now);

[[nodiscard]] LimitReading weekLimitReading(const WeekUsage& week, const UsageLimit& limit);

// The report of the sources' calls at or after `since` at now; its tail only with `withTail`
// (a report made from a tail needs none).
[[nodiscard]] Result<UsageReport> usageReport(const std::vector<CallSource>& sources, const ModelList& models,
                                              const UsageLimits& limits, std::int64_t since, std::int64_t now,
                                              bool withTail = true);

}  // namespace tallywise
