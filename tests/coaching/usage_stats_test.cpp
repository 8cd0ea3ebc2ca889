/*
 * Checks the weekly totals and change text, the thirty-day token series and the price put on
 * wasted tokens, each against figures worked out by hand. The weekly tests pass a fixed instant in
 * as now, so results do not depend on the clock; the daily ones build their instants from New York
 * wall time, because their days are local dates. Sessions reach the code as bare figures made by
 * ended, or as usage points where a single day matters.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "daily_usage.h"
#include "local_calendar.h"
#include "session_fixture.h"
#include "session_figures.h"
#include "waste_cost.h"
#include "week_usage.h"

namespace tallywise {
namespace {

using test::kDay;
using test::kHour;
using test::kMinute;

constexpr std::int64_t kNow = 1'750'000'000'000;

// Builds a session from just its end time, tokens and cost; an end of 0 stands for a session
// without turns, which the totals and the daily series leave out.
SessionFigures ended(std::int64_t endTs, double tokens, double costUsd = 0) {
  return {endTs, tokens, costUsd, std::nullopt};
}

TEST(WeekUsage, SessionsCountWholeInTheWindowTheirEndFallsIn) {
  const std::vector<SessionFigures> sessions{
      ended(kNow - 6 * kDay - 23 * kHour, 1, 0.5),  // this week
      ended(kNow + kHour, 10, 0.25),                // ends in the future: this week
      ended(kNow - 7 * kDay, 100, 8),               // exactly a week ago: last week
      ended(kNow - 14 * kDay + 1, 1'000, 8),        // last week
      ended(kNow - 14 * kDay, 10'000, 8),           // neither
      ended(0, 100'000, 8),                         // no turns: neither
  };
  // Cost is summed for this week only: 0.5 + 0.25, while the two sessions of last week add just
  // their 100 + 1'000 tokens.
  EXPECT_EQ(weekTotals(sessions, kNow), (WeekTotals{11, 1'100, 0.75}));
}

TEST(WeekUsage, ChangeTextRoundsThePercentBeforeDroppingItsSign) {
  const struct {
    double thisWeek;
    double lastWeek;
    const char* text;
  } cases[] = {
      {120'000, 100'000, "▲ 20% vs last week"},
      {0, 100'000, "▼ 100% vs last week"},
      {100'000, 100'000, "▼ 0% vs last week"},
      {87'500, 100'000, "▼ 12% vs last week"},  // -12.5 rounds toward +infinity
      {112'500, 100'000, "▲ 13% vs last week"},
      {50'000, 0, "first week of data"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(weekChangeText({c.thisWeek, c.lastWeek, 0}), c.text) << c.thisWeek;
  }
}

class DailyUsage : public ::testing::Test {
 protected:
  void SetUp() override {
    // TZ belongs to the whole process, so it is set before any instant is built, and tzset makes
    // the C library take it up.
    setenv("TZ", "America/New_York", 1);
    tzset();
  }
  void TearDown() override {
    unsetenv("TZ");
    tzset();
  }
  static std::int64_t at(int month, int day, int hour, int minute) {
    return localToEpochMs({2025, month, day, hour, minute, 0, 0});
  }
};

TEST_F(DailyUsage, SumsPointsOnTheirLocalDateOverThirtyDays) {
  const std::int64_t now = at(6, 10, 12, 0);
  const std::vector<UsagePoint> points{
      {at(6, 10, 0, 10), 100},    {at(6, 10, 23, 50), 20},  // both on the 10th, local time
      {at(6, 9, 23, 59), 7},                                // the day before
      {at(5, 12, 8, 0), 3},                                 // the oldest day shown
      {at(5, 11, 23, 59), 1'000},                           // too old
      {at(6, 11, 0, 1), 5'000},                             // tomorrow
  };
  const auto series = dailyUsageSeries(points, now);
  ASSERT_EQ(series.entries.size(), 30u);
  // Thirty entries ending on June 10 reach back 29 days, to May 12.
  EXPECT_EQ(series.entries.front(), (DailyUsageEntry{"5/12", 3}));
  EXPECT_EQ(series.entries[28], (DailyUsageEntry{"6/9", 7}));
  EXPECT_EQ(series.entries.back(), (DailyUsageEntry{"6/10", 120}));
  EXPECT_EQ(series.max, 120);
}

TEST_F(DailyUsage, QuietMonthHasZeroBarsAndAScaleOfOne) {
  const auto series =
      dailyUsageSeries(usagePoints(std::vector<SessionFigures>{ended(0, 50)}), at(12, 25, 9, 0));
  ASSERT_EQ(series.entries.size(), 30u);
  EXPECT_EQ(series.entries.back().label, "12/25");
  for (const auto& entry : series.entries) EXPECT_EQ(entry.tokens, 0) << entry.label;
  // The largest bar is 0 here, yet max is 1: the scale has a floor.
  EXPECT_EQ(series.max, 1);
}

TEST(WasteCost, PricesAtTheOpusAliasInputRate) {
  ModelPrice specific{"claude-opus-4", "Claude Opus 4", 200'000, 15, 75, 18.75, 30, 1.5};
  ModelPrice alias{"opus", "Claude Opus (alias)", 1'000'000, 4, 25, 6.25, 10, 0.5};
  // The alias row's 4 wins although the specific Opus row stands first at 15.
  EXPECT_EQ(wasteCostUsd(1'000'000, {specific, alias}), 4);  // only an exact "opus" match counts
  EXPECT_EQ(wasteCostUsd(1'000'000, {specific}), 5);         // no alias row: 5 per million
  EXPECT_EQ(wasteCostUsd(250'000, {}), 1.25);
}

}  // namespace
}  // namespace tallywise
