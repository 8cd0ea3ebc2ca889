#include "rules.h"

#include <gtest/gtest.h>

#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "coach_rule.h"
#include "session_fixture.h"

namespace tallywise {
namespace {

using test::kHour;
using test::kMinute;
using test::summary;

std::vector<Finding> evaluate(const CoachRule& rule, const std::vector<SessionSummary>& sessions) {
  return rule.evaluate({sessions, CoachConfig{}});
}

// What a finding says about the history: the rule's fixed words (name, why, fix) are checked
// once, end to end, where the page shows them.
struct Said {
  std::string ruleId;
  Severity severity = Severity::info;
  std::vector<std::string> sessionPaths;
  std::string what;
  double wastedTokens = 0;

  friend bool operator==(const Said&, const Said&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Said& s) {
    return out << s.ruleId << " " << severityName(s.severity) << " \"" << s.what << "\" "
               << s.wastedTokens;
  }
};

std::vector<Said> said(const std::vector<Finding>& findings) {
  std::vector<Said> out;
  for (const Finding& f : findings) {
    out.push_back({f.ruleId, f.severity, f.sessionPaths, f.what, f.wastedTokens});
  }
  return out;
}

TEST(Rules, RegistryHoldsTheSevenRulesInOrderAndEachSignsItsFindings) {
  const RuleList rules = ruleRegistry();
  const char* const ids[] = {"R1", "R2", "R3", "R4", "R5", "R6", "R7"};
  ASSERT_EQ(rules.size(), std::size(ids));
  // A history that sets off every rule at least once.
  SessionSummary first = summary("first000");
  first.endTs = 10 * kMinute;
  SessionSummary busy = summary("busy0000");
  busy.startTs = 20 * kMinute;
  busy.endTs = busy.startTs + 5 * kHour;
  busy.durationMs = 5 * kHour;
  busy.firstTurnCacheWrite = 30'000;
  busy.turnCount = 40;
  busy.turnsOverThreshold = 30;
  busy.excessContextTokens = 1'000;
  busy.peakContextTokens = 190'000;
  busy.megaPasteCount = 1;
  busy.coldGapCount = 1;
  busy.totalTokens = 3'000'000;
  const std::vector<SessionSummary> history = {first, busy};
  for (std::size_t i = 0; i < rules.size(); ++i) {
    EXPECT_EQ(rules[i]->id(), ids[i]);
    const auto findings = evaluate(*rules[i], history);
    ASSERT_EQ(findings.size(), 1u) << ids[i];
    EXPECT_EQ(findings[0].ruleId, rules[i]->id());
    EXPECT_EQ(findings[0].ruleName, rules[i]->name());
    EXPECT_FALSE(findings[0].why.empty() || findings[0].fix.empty()) << ids[i];
  }
}

TEST(Rules, ColdRestartReportsTheLaterSessionOfACloseNeighbouringPair) {
  SessionSummary first = summary("first000");
  first.startTs = 0;
  first.endTs = 10 * kMinute;
  SessionSummary second = summary("second00");
  second.startTs = first.endTs + 30 * kMinute;
  second.endTs = second.startTs + kMinute;
  second.firstTurnCacheWrite = 20'000;

  EXPECT_EQ(said(evaluate(coldRestartRule(), {first, second})),
            (std::vector<Said>{
                {"R1", Severity::warn, {second.path},
                 "You started a new session in \"app\" only 30 min after the previous one, and it "
                 "paid 20,000 tokens of cache writes on its very first turn.",
                 20'000}}));

  const struct {
    const char* label;
    std::int64_t gap;
    double firstTurnCacheWrite;
    bool reported;
  } cases[] = {
      {"one ms past the window", 30 * kMinute + 1, 20'000, false},
      {"too few cache writes", 30 * kMinute, 19'999, false},
      {"started the moment the other ended", 0, 20'000, true},
      {"overlapping", -1, 50'000, false},
  };
  for (const auto& c : cases) {
    second.startTs = first.endTs + c.gap;
    second.firstTurnCacheWrite = c.firstTurnCacheWrite;
    EXPECT_EQ(evaluate(coldRestartRule(), {first, second}).size(), c.reported ? 1u : 0u) << c.label;
  }
}

TEST(Rules, ColdRestartPairsOnlyStartTimeNeighboursOfOneProject) {
  auto at = [](const std::string& id, const std::string& project, std::int64_t start,
               std::int64_t end) {
    SessionSummary s = summary(id, project);
    s.startTs = start;
    s.endTs = end;
    s.firstTurnCacheWrite = 25'000;
    return s;
  };
  // b ends long after c starts; a ended 5 minutes before c, but a is not c's neighbour.
  const auto overlapped = evaluate(
      coldRestartRule(), {at("a", "app", 0, 25 * kMinute), at("b", "app", 10 * kMinute, 2 * kHour),
                          at("c", "app", 30 * kMinute, kHour)});
  EXPECT_TRUE(overlapped.empty());

  // The list is out of start order and interleaves projects: pairs form per project, by start
  // time, and findings come project by project in order of first appearance.
  // lib1 starting a minute after app1 ended is no restart: it is another project.
  const auto found =
      evaluate(coldRestartRule(),
               {at("lib2", "lib", 2 * kHour + 10 * kMinute, 3 * kHour),
                at("app2", "app", kHour + 20 * kMinute, 2 * kHour), at("app1", "app", 0, kHour),
                at("lib1", "lib", kHour + kMinute, 2 * kHour)});
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].sessionPaths[0], summary("lib2", "lib").path);
  EXPECT_EQ(found[1].sessionPaths[0], summary("app2", "app").path);
  EXPECT_NE(found[0].what.find(" only 10 min "), std::string::npos);

  // Equal start times keep list order: the empty session first, then the one that paid.
  const auto tied = evaluate(
      coldRestartRule(), {at("empty", "app", kHour, kHour), at("paid", "app", kHour, 2 * kHour)});
  ASSERT_EQ(tied.size(), 1u);
  EXPECT_EQ(tied[0].sessionPaths[0], summary("paid").path);
}

// The per-session rules' reports: which session, how strongly, the counts in the words, and
// the waste, one session of "app" named abcdefgh... beside a clean one.
TEST(Rules, PerSessionRulesSayWhatTheSummaryCounted) {
  const struct {
    const char* label;
    const CoachRule& rule;
    void (*set)(SessionSummary&);
    Severity severity;
    const char* what;
    double wastedTokens;
  } cases[] = {
      {"marathon", marathonRule(),
       [](SessionSummary& s) {
         s.turnCount = 8;
         s.turnsOverThreshold = 5;
         s.excessContextTokens = 12'345;
       },
       Severity::high,
       "In session abcdefgh (app), 5 of 8 turns ran with the context more than 70% full (63% of "
       "the session).",
       12'345},
      {"mega-paste, 7,500.5 tokens rounding up", megaPasteRule(),
       [](SessionSummary& s) {
         s.megaPasteCount = 2;
         s.megaPasteTotalChars = 30'002;
       },
       Severity::warn,
       "Session abcdefgh (app) contains 2 pasted blob(s) totalling ~30,002 characters (~7,501 "
       "tokens).",
       7'501},
      {"cold-cache idling", coldCacheIdlingRule(),
       [](SessionSummary& s) {
         s.coldGapCount = 2;
         s.coldGapRewriteTokens = 45'000;
       },
       Severity::info,
       "Session abcdefgh (app) had 2 idle gap(s) long enough to expire the cache, costing ~45,000 "
       "tokens of re-writes.",
       45'000},
      {"kitchen sink, 4.25 hours held exactly and rounding up", kitchenSinkRule(),
       [](SessionSummary& s) {
         s.durationMs = 4 * kHour + 15 * kMinute;
         s.turnCount = 40;
       },
       Severity::warn,
       "Session abcdefgh (app) ran 4.3 hours across 40 turns — almost certainly several unrelated "
       "tasks in one context.",
       0},  // no turn went over the context threshold
  };
  for (const auto& c : cases) {
    SessionSummary s = summary("abcdefgh-1234");
    c.set(s);
    EXPECT_EQ(said(evaluate(c.rule, {summary("clean"), s})),
              (std::vector<Said>{{c.rule.id().data(), c.severity, {s.path}, c.what, c.wastedTokens}}))
        << c.label;
  }
}

TEST(Rules, MarathonNeedsEnoughTurnsAndWeighsTheShareOverTheThreshold) {
  SessionSummary s = summary("abcdefgh");
  const struct {
    std::int64_t turns;
    std::int64_t over;
    int findings;
    Severity severity;
  } cases[] = {
      {8, 4, 1, Severity::warn},  // exactly 50% is not above half
      {7, 7, 0, Severity::warn},  // too short to judge
      {8, 0, 0, Severity::warn},
      {20, 11, 1, Severity::high},
  };
  for (const auto& c : cases) {
    s.turnCount = c.turns;
    s.turnsOverThreshold = c.over;
    const auto got = evaluate(marathonRule(), {s});
    ASSERT_EQ(got.size(), static_cast<std::size_t>(c.findings)) << c.turns << "/" << c.over;
    if (c.findings == 1) {
      EXPECT_EQ(got[0].severity, c.severity) << c.turns << "/" << c.over;
    }
  }
}

TEST(Rules, KitchenSinkNeedsBothLengthAndTurns) {
  SessionSummary s = summary("abcdefgh");
  const struct {
    std::int64_t durationMs;
    std::int64_t turns;
    bool reported;
  } cases[] = {{4 * kHour, 40, true}, {4 * kHour - 1, 40, false}, {4 * kHour, 39, false}};
  for (const auto& c : cases) {
    s.durationMs = c.durationMs;
    s.turnCount = c.turns;
    EXPECT_EQ(evaluate(kitchenSinkRule(), {s}).size(), c.reported ? 1u : 0u) << c.durationMs;
  }
}

// Both rules measure a long session's waste by its excess context: counted once, by Marathon,
// whose own measure it is; Kitchen-sink still reports the habit.
TEST(Rules, KitchenSinkLeavesTheExcessContextToMarathonWhenBothReportASession) {
  SessionSummary s = summary("abcdefgh");
  s.durationMs = 5 * kHour;
  s.turnCount = 40;
  s.excessContextTokens = 900'000;
  const struct {
    std::int64_t turnsOverThreshold;
    double kitchenSinkWaste;
  } cases[] = {{10, 0}, {0, 900'000}};
  for (const auto& c : cases) {
    s.turnsOverThreshold = c.turnsOverThreshold;
    const std::vector<Finding> sink = evaluate(kitchenSinkRule(), {s});
    ASSERT_EQ(sink.size(), 1u);
    EXPECT_EQ(sink[0].wastedTokens, c.kitchenSinkWaste) << c.turnsOverThreshold;
    const std::vector<Finding> marathon = evaluate(marathonRule(), {s});
    double counted = sink[0].wastedTokens;
    for (const Finding& f : marathon) counted += f.wastedTokens;
    EXPECT_EQ(counted, 900'000) << c.turnsOverThreshold;
  }
}

TEST(Rules, NeverCompactsLooksAtTheWholeHistory) {
  auto deep = [](const std::string& id, std::int64_t turns, double peak) {
    SessionSummary s = summary(id);
    s.turnCount = turns;
    s.peakContextTokens = peak;
    return s;
  };
  EXPECT_EQ(said(evaluate(neverCompactsRule(), {deep("a", 15, 140'001), deep("b", 30, 190'000)})),
            (std::vector<Said>{
                {"R4", Severity::high, {},
                 "You have 2 long session(s) that pushed deep into the context window, and not one "
                 "compaction anywhere in your history.",
                 0}}));

  // At exactly 70% full, or with 14 turns, a session is not long and deep.
  EXPECT_TRUE(
      evaluate(neverCompactsRule(), {deep("a", 15, 140'000), deep("b", 14, 190'000)}).empty());
  // One compaction anywhere, even in a short session, shows the habit exists.
  SessionSummary compacted = summary("short");
  compacted.compactionCount = 1;
  EXPECT_TRUE(evaluate(neverCompactsRule(), {deep("a", 15, 190'000), compacted}).empty());
}

TEST(Rules, NoSubagentUseNeedsABigHistoryWithoutSidechainTokens) {
  SessionSummary a = summary("a");
  SessionSummary b = summary("b");
  a.totalTokens = 1'500'000;
  b.totalTokens = 500'000;
  EXPECT_EQ(said(evaluate(noSubagentRule(), {a, b})),
            (std::vector<Said>{{"R7", Severity::info, {},
                                "Across 2 sessions and 2.0M tokens, you have never used a subagent.",
                                0}}));

  b.totalTokens = 750'000;  // 2.25 million, held exactly: rounds up
  EXPECT_NE(evaluate(noSubagentRule(), {a, b})[0].what.find(" 2.3M "), std::string::npos);
  b.totalTokens = 499'999;
  EXPECT_TRUE(evaluate(noSubagentRule(), {a, b}).empty());
  b.totalTokens = 600'000;
  b.sidechainTokens = 1;
  EXPECT_TRUE(evaluate(noSubagentRule(), {a, b}).empty());
  EXPECT_TRUE(evaluate(noSubagentRule(), {}).empty());
}

TEST(Rules, ShortSessionIdsAreCutByCharactersNotBytes) {
  // "é" is one UTF-16 unit in two UTF-8 bytes; "😀" is two units in four bytes.
  SessionSummary s = summary("éééééééé-tail");
  s.megaPasteCount = 1;
  EXPECT_TRUE(evaluate(megaPasteRule(), {s})[0].what.starts_with("Session éééééééé (app) "));
  s.sessionId = "1234567😀89";
  EXPECT_TRUE(evaluate(megaPasteRule(), {s})[0].what.starts_with("Session 1234567 (app) "));
}

}  // namespace
}  // namespace tallywise
