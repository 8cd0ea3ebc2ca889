#include "usage_limits.h"

#include <gtest/gtest.h>

#include <limits>

namespace tallywise {
namespace {

constexpr std::int64_t kMinute = 60'000;
constexpr std::int64_t kNow = 1'774'656'000'000;

TEST(UsageLimits, ReadsTheWindowAgainstItsLimitAndWhenTheBurnReachesIt) {
  // An hour left, burning 1,000 tokens and $6 an hour ($0.10 a minute).
  const CurrentWindow current{.startMs = kNow - 4 * 60 * kMinute, .endMs = kNow + 60 * kMinute, .totalTokens = 75'000,
                              .costUsd = 9, .burnTokensPerMinute = 1'000, .burnCostPerHour = 6};
  const struct {
    const char* name;
    UsageLimit limit;
    std::int64_t level;
    std::optional<std::int64_t> reachMs;
  } cases[] = {
      {"75% exactly", {100'000, "tokens"}, 75, kNow + 25 * kMinute},
      {"just under 75%", {100'001, "tokens"}, 0, kNow + 25 * kMinute + 60},
      {"90%", {83'000, "tokens"}, 90, kNow + 8 * kMinute},
      {"reached: no projection", {75'000, "tokens"}, 100, std::nullopt},
      {"not reached before the window ends", {200'000, "tokens"}, 0, std::nullopt},
      {"in dollars", {10, "usd"}, 90, kNow + 10 * kMinute},
  };
  for (const auto& c : cases) {
    const LimitReading r = windowLimitReading(current, c.limit, kNow);
    EXPECT_EQ(r.level, c.level) << c.name;
    EXPECT_EQ(r.reachMs, c.reachMs) << c.name;
    EXPECT_DOUBLE_EQ(r.fraction, r.used / c.limit.amount) << c.name;
  }
}

TEST(UsageLimits, ReadsOnlyTheLimitsSetAndTheWindowOnlyWhileOneIsCurrent) {
  UsageWindows usage;
  usage.week = {.totalTokens = 950, .costUsd = 2};
  const UsageReport none = usageReport(usage, {}, kNow);
  EXPECT_FALSE(none.windowLimit.has_value());
  EXPECT_FALSE(none.weekLimit.has_value());
  const UsageReport set = usageReport(usage, {.window = UsageLimit{10, "usd"}, .week = UsageLimit{1'000, "tokens"}}, kNow);
  EXPECT_FALSE(set.windowLimit.has_value()) << "no current window";
  ASSERT_TRUE(set.weekLimit.has_value());
  EXPECT_EQ(set.weekLimit->level, 90);
  EXPECT_EQ(set.weekLimit->used, 950);
}

TEST(UsageLimits, TakesAmountsAboveZeroInTokensOrDollars) {
  EXPECT_TRUE(isValidLimit({1, "tokens"}));
  EXPECT_TRUE(isValidLimit({0.5, "usd"}));
  for (const UsageLimit& bad : {UsageLimit{0, "tokens"}, UsageLimit{-1, "usd"}, UsageLimit{1, "eur"},
                                UsageLimit{std::numeric_limits<double>::infinity(), "usd"}}) {
    EXPECT_FALSE(isValidLimit(bad)) << bad.amount << " " << bad.unit;
  }
}

}  // namespace
}  // namespace tallywise
