/*
 * Checks how usage is read against limits on the current window and on the week, and that a
 * report's saved tail can stand in for the full history. The first test feeds a hand-made window
 * to windowLimitReading; the later ones encode logged calls into sources and run usageReport over
 * them. Times are offsets from one fixed `kNow`, so windows fall in the same places on every run.
 */
#include "usage_limits.h"

#include "call_log.h"
#include "model_catalog.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace tallywise {
namespace {

constexpr std::int64_t kMinute = 60'000;
// Midnight UTC, so offsets in whole hours land on whole hours.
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
  // Levels step at 75, 90 and 100, with 0 below. At 100,000 tokens, 25,000 remain and burn in 25
  // minutes; one token more adds 60 ms and drops the level to 0. A limit of 200,000 would need 125
  // minutes, but the window ends in 60, so no time is given. In dollars, $1 remains at $0.10 a
  // minute: 10 minutes.
  for (const auto& c : cases) {
    const LimitReading r = windowLimitReading(current, c.limit, kNow);
    EXPECT_EQ(r.level, c.level) << c.name;
    EXPECT_EQ(r.reachMs, c.reachMs) << c.name;
    EXPECT_DOUBLE_EQ(r.fraction, r.used / c.limit.amount) << c.name;
  }
}

// One transcript's source whose calls (at the given times, of 100 tokens each) use one model.
CallSource source(std::string path, std::string session, const std::vector<std::int64_t>& times) {
  std::vector<LoggedCall> calls;
  // The key is made from the path and time, so calls differ between sources built here. This loop
  // must run before `path` is moved from below.
  for (const std::int64_t ts : times) calls.push_back({ts, messageKey(path + std::to_string(ts)), 0, {.input = 40, .output = 60}});
  return {std::move(path), std::move(session), "p", {"claude-opus-4-6"}, encodeLoggedCalls(calls)};
}

TEST(UsageLimits, ReadsOnlyTheLimitsSetAndTheWindowOnlyWhileOneIsCurrent) {
  // Calls 30 and 9 hours back are too old for a current window but both lie within the week,
  // giving 2 x 100 = 200 tokens.
  const std::vector<CallSource> sources = {source("a.jsonl", "a", {kNow - 30 * 60 * kMinute, kNow - 9 * 60 * kMinute})};
  const ModelList models = builtInCatalog();
  const Result<UsageReport> none = usageReport(sources, models, {}, 0, kNow);
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none.value().windowLimit.has_value());
  EXPECT_FALSE(none.value().weekLimit.has_value());
  const Result<UsageReport> set = usageReport(sources, models, {.window = UsageLimit{10, "usd"}, .week = UsageLimit{250, "tokens"}}, 0, kNow);
  // A window limit is set, yet there is no reading because there is no window to read it against.
  EXPECT_FALSE(set.value().windowLimit.has_value()) << "no current window";
  ASSERT_TRUE(set.value().weekLimit.has_value());
  // 200 of 250 tokens is 80%, which falls in the 75 step.
  EXPECT_EQ(set.value().weekLimit->level, 75);
  EXPECT_EQ(set.value().weekLimit->used, 200);
}

// The tail a report keeps gives, from its `since`, the windows, current window and week the
// whole history gives, at the report's now and later ones.
TEST(UsageLimits, KeepsATailThatReadsAsTheWholeHistoryDoes) {
  constexpr std::int64_t kHour = 60 * kMinute;
  const ModelList models = builtInCatalog();
  // A chain of windows whose cut depends on where it starts (14:30 falls in the 10:00 window,
  // 15:10 in the next), a resumed copy of calls in a second transcript, and calls far back.
  std::vector<CallSource> sources = {
      source("old.jsonl", "old", {kNow - 30 * 24 * kHour, kNow - 9 * 24 * kHour}),
      source("a.jsonl", "a", {kNow - 7 * 24 * kHour - 4 * kHour, kNow - 7 * 24 * kHour + 30 * kMinute, kNow - 7 * 24 * kHour + 70 * kMinute,
                              kNow - 3 * kHour, kNow - 20 * kMinute}),
  };
  // The copy takes over the encoded calls unchanged, so its message keys still come from "a.jsonl"
  // and both transcripts hold the same messages.
  sources.push_back(sources[1]);
  sources[2].path = "resumed.jsonl";
  sources[2].sessionId = "resumed";
  const Result<UsageReport> whole = usageReport(sources, models, {}, 0, kNow);
  ASSERT_TRUE(whole.ok());
  const UsageTail& tail = whole.value().tail;
  // The windows at index 0 and 1 hold the calls 30 and 9 days back. The next starts four hours
  // before the week does and ends an hour into it, so the tail must reach back to its start or the
  // windows after it would be cut differently.
  EXPECT_EQ(tail.since, whole.value().usage.windows[2].startMs) << "the first window ending in the last week";
  // The tail is saved once and read again at later times; three days on, the calls from a week
  // before `kNow` have left the week.
  for (const std::int64_t later : {std::int64_t{0}, kMinute, 2 * kHour, 3 * 24 * kHour}) {
    const Result<UsageReport> full = usageReport(sources, models, {}, 0, kNow + later);
    const Result<UsageReport> fromTail = usageReport(tail.sources, models, {}, tail.since, kNow + later);
    ASSERT_TRUE(fromTail.ok());
    std::vector<UsageWindow> windows;
    for (const UsageWindow& w : full.value().usage.windows) {
      // Windows that began before `since` are outside what the tail promises, so they are dropped
      // from the full history before comparing.
      if (w.startMs >= tail.since) windows.push_back(w);
    }
    EXPECT_EQ(fromTail.value().usage.windows, windows) << later;
    EXPECT_EQ(fromTail.value().usage.current, full.value().usage.current) << later;
    EXPECT_EQ(fromTail.value().usage.week, full.value().usage.week) << later;
  }
}

TEST(UsageLimits, TakesAmountsAboveZeroInTokensOrDollars) {
  EXPECT_TRUE(isValidLimit({1, "tokens"}));
  EXPECT_TRUE(isValidLimit({0.5, "usd"}));
  // Infinity is above zero but still refused, as is a unit other than the two known ones.
  for (const UsageLimit& bad : {UsageLimit{0, "tokens"}, UsageLimit{-1, "usd"}, UsageLimit{1, "eur"},
                                UsageLimit{std::numeric_limits<double>::infinity(), "usd"}}) {
    EXPECT_FALSE(isValidLimit(bad)) << bad.amount << " " << bad.unit;
  }
}

}  // namespace
}  // namespace tallywise
