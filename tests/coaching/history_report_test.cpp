#include "history_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scoring.h"
#include "session_fixture.h"

namespace tallywise {
namespace {

using test::kDay;
using test::kHour;
using test::summary;

SessionSummary startingAt(const std::string& id, std::int64_t startTs,
                          const char* entrypoint = "cli") {
  SessionSummary s = summary(id);
  s.startTs = startTs;
  s.endTs = startTs;
  s.entrypoint = entrypoint;
  return s;
}

TEST(HistoryReport, OrdersByStartKeepingListingOrderForTiesAndLeavesSdkSessionsOut) {
  // "empty" has no time at all: it comes after every dated session.
  const std::vector<SessionSummary> listing = {
      startingAt("late", 300),  startingAt("tie1", 200), startingAt("empty", 0),
      startingAt("sdk", 100, "sdk-py"), startingAt("tie2", 200), startingAt("early", 100),
  };
  const HistoryReport report = historyReport(listing, CoachConfig{}, 400);
  std::vector<std::size_t> own;
  for (const SessionFiles& s : historyOrder(listing)) own.push_back(s.own);
  EXPECT_EQ(own, (std::vector<std::size_t>{5, 1, 4, 0, 2}));

  std::vector<std::string> ids;
  std::vector<std::string> scored;
  for (const SessionSummary& s : report.sessions) ids.push_back(s.sessionId);
  for (const SessionScore& s : report.scores) scored.push_back(s.path);
  EXPECT_EQ(ids, (std::vector<std::string>{"early", "tie1", "tie2", "late", "empty"}));
  ASSERT_EQ(scored.size(), ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(scored[i], report.sessions[i].path);
}

TEST(HistoryReport, NamesTheRulesThatLoweredEachSessionsScore) {
  std::vector<SessionSummary> listing = {startingAt("clean", 100), startingAt("long", 200)};
  listing[1].turnCount = 30;
  listing[1].turnsOverThreshold = 20;
  listing[1].peakContextTokens = 190'000;
  listing[1].excessContextTokens = 4'000'000;
  const HistoryReport report = historyReport(listing, CoachConfig{}, 400);
  ASSERT_EQ(report.scores.size(), 2u);
  for (const SessionScore& scored : report.scores) {
    const std::vector<RuleOpinion> opinions = ruleOpinions(report.sessions[&scored - report.scores.data()],
                                                           CoachContext{report.sessions, CoachConfig{}});
    std::vector<RuleScore> below;
    for (const RuleOpinion& o : opinions) {
      if (o.score < 100) below.push_back({std::string(o.rule->id()), std::string(o.rule->name()), o.score});
    }
    EXPECT_EQ(scored.lowered, below) << scored.path;
    EXPECT_EQ(scored.score, meanScore(opinions)) << scored.path;
  }
  EXPECT_TRUE(report.scores[0].lowered.empty());
  ASSERT_FALSE(report.scores[1].lowered.empty());
  EXPECT_EQ(report.scores[1].lowered[0].ruleName, "Marathon session");
}

TEST(HistoryReport, CountsSubagentTranscriptsInTheirSessionsSoTheRulesSeeThem) {
  std::vector<SessionSummary> listing = {startingAt("s1", 100), startingAt("agent-1", 150)};
  listing[0].totalTokens = 2'500'000;
  listing[0].usage.input = 2'500'000;
  listing[1].parentSessionId = "s1";
  listing[1].totalTokens = 40'000;
  listing[1].sidechainTokens = 40'000;
  listing[1].usage.input = 40'000;
  const HistoryReport report = historyReport(listing, CoachConfig{}, 400);
  ASSERT_EQ(report.sessions.size(), 1u);
  EXPECT_EQ(report.sessions[0].totalTokens, 2'540'000);
  EXPECT_EQ(report.sessions[0].sidechainTokens, 40'000);
  // Without the subagent's transcript the history never used one.
  const auto noSubagentFindings = [](const HistoryReport& r) {
    return std::count_if(r.findings.begin(), r.findings.end(), [](const Finding& f) { return f.ruleId == "R7"; });
  };
  EXPECT_EQ(noSubagentFindings(report), 0);
  EXPECT_EQ(noSubagentFindings(historyReport({listing[0]}, CoachConfig{}, 400)), 1);
}

TEST(HistoryReport, AnEmptyHistoryHasNoHygieneAndAQuietMonth) {
  const HistoryReport report = historyReport({}, CoachConfig{}, 0);
  EXPECT_TRUE(report.sessions.empty());
  EXPECT_EQ(report.hygiene, std::nullopt);
  EXPECT_EQ(report.weekChange, "first week of data");
  EXPECT_EQ(report.daily.entries.size(), 30u);
}

// Sessions the rules judge differently, ending this week, last week, long ago, in the future,
// at both ends of local days, and one without turns.
std::vector<SessionSummary> variedHistory(std::int64_t now) {
  struct Shape {
    std::int64_t endAgo;
    std::int64_t turns;
    std::int64_t over;
    std::int64_t pastes;
    std::int64_t gaps;
    std::int64_t durationMs;
    double tokens;
    double costUsd;
  };
  const Shape shapes[] = {
      {kHour, 10, 5, 0, 1, kHour, 1'000.5, 0.125},
      {-2 * kHour, 3, 0, 0, 2, kHour, 70'000, 0.3},
      {6 * kDay + 23 * kHour, 2, 0, 1, 0, kHour, 2'000, 1.25},
      {7 * kDay, 40, 0, 0, 0, 4 * kHour, 3'300'000, 9.75},
      {13 * kDay + 10 * kHour, 15, 12, 2, 5, 2 * kHour, 250'000.25, 0.01},
      {kDay - 10 * test::kMinute, 8, 8, 0, 0, kHour, 123, 0.2},
      {kDay + 10 * test::kMinute, 9, 1, 3, 0, kHour, 456, 0.7},
      {40 * kDay, 20, 3, 0, 1, 5 * kHour, 9'999, 0.05},
  };
  std::vector<SessionSummary> history;
  for (const Shape& shape : shapes) {
    SessionSummary s = summary(std::to_string(history.size()));
    s.endTs = now - shape.endAgo;
    s.startTs = s.endTs - shape.durationMs;
    s.durationMs = shape.durationMs;
    s.turnCount = shape.turns;
    s.turnsOverThreshold = shape.over;
    s.megaPasteCount = shape.pastes;
    s.coldGapCount = shape.gaps;
    s.totalTokens = shape.tokens;
    s.estCostUsd = shape.costUsd;
    history.push_back(s);
  }
  history.push_back(summary("no-turns"));
  return history;
}

TEST(HistoryFigures, FromFourNumbersPerSessionTheyEqualTheReportsOwnAtAnyNow) {
  const std::int64_t madeAt = 1'750'000'000'000;
  const HistoryReport report = historyReport(variedHistory(madeAt), CoachConfig{}, madeAt);
  std::vector<SessionFigures> compact;
  for (std::size_t i = 0; i < report.sessions.size(); ++i) {
    compact.push_back(sessionFigures(report.sessions[i], report.scores[i].score));
  }
  for (const std::int64_t now : {madeAt, madeAt - kDay, madeAt + 11 * kHour, madeAt + 7 * kDay,
                                 madeAt + 45 * kDay}) {
    const HistoryReport again = historyReport(report.sessions, CoachConfig{}, now);
    const HistoryFigures figures = historyFigures(compact, CoachConfig{}, now);
    EXPECT_EQ(figures,
              (HistoryFigures{again.hygiene, again.weekTotals, again.weekChange, again.daily}))
        << now;
    // The scores given weigh as those the rules give.
    EXPECT_EQ(figures.hygiene, hygieneScore(CoachContext{again.sessions, CoachConfig{}}, now));
  }
}

}  // namespace
}  // namespace tallywise
