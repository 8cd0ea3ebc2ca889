/*
 * Exercises the grouping of logged calls into five-hour windows, the figures for the window still
 * open, and the seven-day totals by model family. Most tests chain calls onto a History, pass its
 * log with a chosen now to usageWindows, and compare the result with sums worked out by hand. The
 * last test starts further back: it summarises a transcript, turns the summary into a usage log
 * and checks the calls, costs and session that come out. No test reads the clock, so now is part
 * of the input.
 */
#include "usage_windows.h"

#include "call_log.h"
#include "model_catalog.h"
#include "session_summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace tallywise {
namespace {

constexpr std::int64_t kMinute = 60'000;
constexpr std::int64_t kHour = 60 * kMinute;
// 2026-03-28T00:00:00Z, the day before Europe's clocks go forward: windows follow UTC hours.
constexpr std::int64_t kDay0 = 1'774'656'000'000;

// A history's calls, with the models and sessions they name.
struct History {
  UsageLog log;

  // Adds one call and returns the history, so calls chain. With the defaults a call holds 10 + 100
  // + 1'000 = 1'110 tokens and costs 0.01, the figures the expected sums below are built from.
  History& call(std::int64_t ts, double output = 100, std::string_view id = "", std::string session = "s1",
                std::string model = "claude-opus-4-6", double cost = 0.01) {
    // Finds a value's position in its list, appending it on first sight, so that equal names share
    // one index; the log's calls refer to models and sessions by position.
    const auto index = [](auto& list, const auto& value) {
      auto at = std::find(list.begin(), list.end(), value);
      if (at == list.end()) at = list.insert(list.end(), value);
      return static_cast<std::uint32_t>(at - list.begin());
    };
    // Key 0 marks a call without an id; such calls are never merged with each other.
    log.calls.push_back({.ts = ts,
                         .messageKey = id.empty() ? 0 : messageKey(id),
                         .model = index(log.models, model),
                         .session = index(log.sessions, std::pair{session, std::string("p")}),
                         .usage = {.input = 10, .output = output, .cacheRead = 1000, .cacheWrite = 0},
                         .costUsd = cost});
    return *this;
  }
};

// Each window as [start, end) in hours after kDay0, with its call count.
struct Span {
  double startHour;
  double endHour;
  std::int64_t calls;
  friend bool operator==(const Span&, const Span&) = default;
};

std::vector<Span> spans(const UsageWindows& w) {
  std::vector<Span> out;
  for (const UsageWindow& window : w.windows) {
    // Cast before dividing: integer division would drop part of an hour and hide a window that
    // starts off the hour.
    out.push_back({static_cast<double>(window.startMs - kDay0) / kHour, static_cast<double>(window.endMs - kDay0) / kHour, window.calls});
  }
  return out;
}

TEST(UsageWindows, CutsTheTimelineIntoFiveHourWindowsFromEachFirstCallsHour) {
  const struct {
    const char* name;
    std::vector<std::int64_t> times;  // after kDay0
    std::vector<Span> expected;
  } cases[] = {
      {"a call exactly at start + 5 h starts the next window", {10 * kHour, 15 * kHour}, {{10, 15, 1}, {15, 20, 1}}},
      {"a call at 14:59 starts a window at 14:00", {14 * kHour + 59 * kMinute, 18 * kHour + 59 * kMinute, 19 * kHour},
       {{14, 19, 2}, {19, 24, 1}}},
      {"a long idle gap is no window", {9 * kHour + 10 * kMinute, 35 * kHour + 30 * kMinute}, {{9, 14, 1}, {35, 40, 1}}},
      {"across midnight (UTC) and the night the clocks change", {23 * kHour + 30 * kMinute, 25 * kHour, 27 * kHour + 59 * kMinute},
       {{23, 28, 3}}},
      {"in any order given", {15 * kHour, 10 * kHour}, {{10, 15, 1}, {15, 20, 1}}},
  };
  for (const auto& c : cases) {
    History h;
    for (const std::int64_t t : c.times) h.call(kDay0 + t);
    EXPECT_EQ(spans(usageWindows(h.log, kDay0 + 100 * kHour)), c.expected) << c.name;
  }
}

TEST(UsageWindows, CountsEveryCopyOfAMessageOnceAndSubagentsInTheirOwnRight) {
  History h;
  h.call(kDay0 + 10 * kHour, 100, "m1", "first")
      .call(kDay0 + 10 * kHour, 300, "m1", "resumed")  // the copy with the most output stays
      .call(kDay0 + 11 * kHour, 50, "m2", "first")
      .call(kDay0 + 11 * kHour + kMinute, 50, "m2", "resumed")  // a tie: the later stays …
      .call(kDay0 + 11 * kHour + 2 * kMinute, 40, "m4", "resumed")
      .call(kDay0 + 11 * kHour, 40, "m4", "first")  // … whatever the order given
      .call(kDay0 + 12 * kHour, 70, "", "agent-a")  // a subagent's call
      .call(kDay0 + 12 * kHour, 70, "")             // no id: never merged
      .call(0, 900, "m3");                          // no time: left out
  const UsageWindows w = usageWindows(h.log, kDay0 + 100 * kHour);
  ASSERT_EQ(w.windows.size(), 1u);
  const UsageWindow& window = w.windows[0];
  EXPECT_EQ(window.calls, 5);
  // Copies are settled by output, then by time: m1 keeps 300, m2 the copy a minute later, m4 the
  // one two minutes later. With the two unmerged calls that leaves five.
  EXPECT_EQ(window.usage.output, 300 + 50 + 40 + 70 + 70);
  EXPECT_EQ(window.totalTokens, 5 * (10 + 1000) + 530);
  EXPECT_EQ(window.firstCallMs, kDay0 + 10 * kHour);
  EXPECT_EQ(window.lastCallMs, kDay0 + 12 * kHour);
  // A merged call counts for the session of the copy that stays, so first has nothing left and is
  // not listed, and resumed gets all 3'420 tokens.
  EXPECT_EQ(window.topSessions, (std::vector<SessionTokens>{{"resumed", "p", 1310 + 1060 + 1050}, {"agent-a", "p", 1080}, {"s1", "p", 1080}}));
}

TEST(UsageWindows, BurnsAtTheLastHalfHoursRateAndProjectsToTheWindowsEnd) {
  const std::int64_t now = kDay0 + 12 * kHour;
  History h;
  h.call(kDay0 + 10 * kHour + 5 * kMinute)  // opens the window 10:00–15:00
      .call(now - 30 * kMinute)             // just outside the last half hour
      .call(now - 30 * kMinute + 1)
      .call(now);
  const UsageWindows w = usageWindows(h.log, now);
  ASSERT_TRUE(w.current.has_value());
  const CurrentWindow& current = *w.current;
  EXPECT_EQ(current.startMs, kDay0 + 10 * kHour);
  EXPECT_EQ(current.msLeft, 3 * kHour);
  EXPECT_EQ(current.totalTokens, 4 * 1110);
  // The rate spans the 30 minutes up to now, its start excluded: two calls, 2'220 / 30 = 74 tokens
  // a minute.
  EXPECT_DOUBLE_EQ(current.burnTokensPerMinute, 2 * 1110 / 30.0);
  // Two calls at 0.01 in half an hour make 0.04 an hour.
  EXPECT_DOUBLE_EQ(current.burnCostPerHour, 0.04);
  // What is used plus the rate over the 180 minutes left: 4'440 + 74 × 180 = 17'760.
  EXPECT_DOUBLE_EQ(current.projectedTokens, 4 * 1110 + 2 * 1110 / 30.0 * 180);
  EXPECT_DOUBLE_EQ(current.projectedCostUsd, 0.04 + 0.04 * 3);

  // At the window's end there is no current window.
  EXPECT_FALSE(usageWindows(h.log, kDay0 + 15 * kHour).current.has_value());
  EXPECT_FALSE(usageWindows(UsageLog{}, now).current.has_value());
}

TEST(UsageWindows, SumsTheLastSevenDaysByModelFamily) {
  const std::int64_t now = kDay0 + 10 * 24 * kHour;
  History h;
  // The week excludes its start and includes nothing later than now, so four of these six calls
  // count.
  h.call(now - kWeekMs, 100, "", "s", "claude-opus-4-6")  // just outside the week
      .call(now - kWeekMs + 1, 100, "", "s", "claude-opus-4-6")
      .call(now - kHour, 100, "", "s", "claude-sonnet-4-5-20250929", 0.02)
      .call(now - kHour, 100, "", "s", "claude-haiku-4-5", 0.005)
      .call(now - kHour, 100, "", "s", "gpt-x", 0)
      .call(now + kMinute, 100, "", "s", "gpt-x", 0);  // after now: not yet
  const WeekUsage week = usageWindows(h.log, now).week;
  EXPECT_EQ(week.totalTokens, 4 * 1110);
  EXPECT_DOUBLE_EQ(week.costUsd, 0.035);
  // A name of no known family, like gpt-x, goes under other; a dated name still finds its family.
  EXPECT_EQ(week.byFamily, (std::map<std::string, FamilyUsage>{
                               {"haiku", {1110, 0.005}}, {"opus", {1110, 0.01}}, {"other", {1110, 0}}, {"sonnet", {1110, 0.02}}}));
}

TEST(UsageWindows, TakesEachSummarysLoggedCallsPricedAtTheirOwnModelsForTheirSession) {
  const auto assistant = [](std::int64_t ts, std::string id, std::string model, double output) {
    TranscriptEvent e;
    e.kind = EventKind::assistant;
    e.ts = ts;
    e.messageId = std::move(id);
    e.model = std::move(model);
    e.usage = {.input = 10, .output = output, .cacheRead = 1000, .cacheWrite = 200, .cacheWrite5m = 200};
    return e;
  };
  // One response written as two lines (the later with more output), a call of another model,
  // and Claude Code's placeholder reply, which is no call.
  ParsedTranscript parsed;
  parsed.sessionId = "agent-1";
  parsed.events = {assistant(kDay0 + kHour, "m1", "claude-opus-4-6", 5), assistant(kDay0 + kHour + 1000, "m1", "claude-opus-4-6", 40),
                   assistant(kDay0 + 2 * kHour, "m2", "claude-haiku-4-5", 7), assistant(kDay0 + 2 * kHour, "m3", "<synthetic>", 0)};
  const ModelList models = builtInCatalog();
  // The subagent's file lies below its parent's folder; that path is what later ties the calls to
  // parent and not to agent-1.
  const TranscriptInfo info{.path = "p/parent/subagents/agent-1.jsonl", .project = "p", .sessionId = "agent-1"};
  const SessionSummary summary = summarizeTranscript(info, parsed, models, CoachConfig{});
  const Result<UsageLog> log = usageLog({callSource(summary)}, models);
  ASSERT_TRUE(log.ok()) << log.error();
  const std::vector<UsageCall>& calls = log.value().calls;
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].ts, kDay0 + kHour);
  // The merged call keeps the first line's time but the later line's usage, with 40 output tokens.
  EXPECT_EQ(calls[0].usage, parsed.events[1].usage);
  EXPECT_EQ(calls[0].costUsd, callCost(parsed.events[1].usage, matchModel("claude-opus-4-6", models)));
  EXPECT_EQ(log.value().models[calls[1].model], "claude-haiku-4-5");
  EXPECT_EQ(calls[1].costUsd, callCost(parsed.events[2].usage, matchModel("claude-haiku-4-5", models)));
  EXPECT_EQ(log.value().sessions[calls[1].session], (std::pair<std::string, std::string>{"parent", "p"}));
  // Compared exactly: pricing the log again must reproduce the summary's own estimate, not merely
  // come near it.
  EXPECT_EQ(calls[0].costUsd + calls[1].costUsd, summary.estCostUsd);

  CallSource damaged = callSource(summary);
  // Cutting the end off the encoded log must fail the whole conversion, not yield fewer calls.
  damaged.callLog.pop_back();
  EXPECT_FALSE(usageLog({damaged}, models).ok());
}

}  // namespace
}  // namespace tallywise
