#include "rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coach_rule.h"
#include "session_fixture.h"

namespace tallywise {
namespace {

using test::kHour;
using test::kMinute;
using test::summary;

struct RuleWords {
  const char* id;
  const char* name;
  const char* why;
  const char* fix;
  const char* learnSummary;
};

// The fixed words of every rule, in registry order.
const RuleWords kWords[] = {
    {"R1", "Cache-cold restart",
     "A fresh session starts with a cold cache — everything the old session had cached gets "
     "re-written at 1.25–2x the normal input price.",
     "Resume instead of restarting: in the VS Code Claude Code panel, click the session history "
     "(clock icon) and pick the last session in this project — the warm cache is reused for "
     "free. If the panel is closed, reopen it from the sidebar.",
     "Starting a fresh session in the same project minutes after closing one throws away the "
     "prompt cache. The new session re-reads and re-caches all that context at full write price. "
     "Resume instead: open the Claude Code panel in VS Code and pick the previous session from "
     "the session history (the clock icon), so the warm cache is reused."},
    {"R2", "Marathon session",
     "Deep-context turns re-send everything on every reply. Even at cache-read prices the excess "
     "adds up, and answer quality drops as the context bloats.",
     "Run /compact when you finish a sub-task, or /clear + a fresh session when you switch "
     "topics. One task per session is the cheapest habit there is.",
     "Once your context is more than ~70% full, every single reply drags all of it along — you "
     "pay to re-send a small city of tokens per turn. Use /compact at natural checkpoints, or "
     "finish the task and start the next one in a fresh session."},
    {"R3", "The mega-paste",
     "Pasted text lives in your prompt forever — it is re-sent with every subsequent turn of the "
     "session. A file read is cached once and referenced cheaply.",
     "Save big content to a file in the project and say \"read <filename>\" instead of pasting. "
     "For logs, paste only the relevant lines.",
     "Pasting a huge blob (a log file, a big source file, a data dump) into the prompt bloats "
     "every turn after it. Save the blob as a file and tell Claude to read it — file reads get "
     "cached, and Claude can read just the relevant parts."},
    {"R4", "Never compacts",
     "Without /compact, a long session carries every old tool call and dead end along on every "
     "turn — pure cost with zero benefit.",
     "When you finish a sub-task in a long session, type /compact. When you switch to an "
     "unrelated task, type /clear (or start a new session).",
     "/compact summarizes the conversation so far and frees most of the context window while "
     "keeping what matters. /clear wipes it for a fresh start. If you never use either, long "
     "sessions just grind toward the context limit at maximum cost."},
    {"R5", "Cold-cache idling",
     "Cache entries live ~5 minutes. After a coffee break the whole context is re-cached at "
     "1.25–2x the normal input price.",
     "Group your questions instead of trickling them, and wrap up a thread before stepping away.",
     "The prompt cache usually expires after ~5 minutes of inactivity. Walk away mid-session and "
     "the next message rebuilds the cache at full write price. Batch your interactions; if you "
     "know you are leaving for a while, finish the thought first."},
    {"R6", "Kitchen-sink session",
     "Every turn pays for the entire accumulated context, including tasks you finished hours "
     "ago. Focus also degrades: the model juggles all of it at once.",
     "Start a new session per task (it costs nothing — the project files re-cache quickly). Use "
     "/clear when you pivot topics mid-session.",
     "One session that spans your whole day — bug fix, then a report, then some emails — carries "
     "every earlier topic as expensive dead weight, and the mixed context makes answers worse. "
     "Unrelated task, new session. Every time."},
    {"R7", "No subagent use",
     "Search results and bulk file reads done in the main conversation stay in your context for "
     "the rest of the session. A subagent does the digging and reports back only the answer.",
     "For \"find where X happens\" or \"read through these files\" work, say: \"use a subagent "
     "to search for …\". Claude handles the rest.",
     "Big searches and bulk file reading can run in a subagent — a side conversation whose junk "
     "output never lands in your main context. If you never use them, your main session absorbs "
     "every tool dump. Ask Claude to \"use a subagent to search/explore\" for read-heavy work."},
};

std::vector<Finding> evaluate(const CoachRule& rule, const std::vector<SessionSummary>& sessions) {
  return rule.evaluate({sessions, CoachConfig{}});
}

// The finding rule `index` (0 for R1) reports, with its fixed words.
Finding expected(int index, Severity severity, std::vector<std::string> paths, std::string what,
                 double wastedTokens) {
  const RuleWords& w = kWords[index];
  return {w.id, w.name, severity, std::move(paths), std::move(what), w.why, w.fix, wastedTokens};
}

TEST(Rules, RegistryHoldsTheSevenRulesInOrder) {
  const RuleList rules = ruleRegistry();
  ASSERT_EQ(rules.size(), 7u);
  for (std::size_t i = 0; i < rules.size(); ++i) {
    EXPECT_EQ(rules[i]->id(), kWords[i].id);
    EXPECT_EQ(rules[i]->name(), kWords[i].name);
    EXPECT_EQ(rules[i]->learnSummary(), kWords[i].learnSummary);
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

  const auto findings = evaluate(coldRestartRule(), {first, second});
  EXPECT_EQ(findings,
            (std::vector<Finding>{expected(
                0, Severity::warn, {second.path},
                "You started a new session in \"app\" only 30 min after the previous one, and it "
                "paid 20,000 tokens of cache writes on its very first turn.",
                20'000)}));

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

TEST(Rules, MarathonNeedsEnoughTurnsAndWeighsTheShareOverTheThreshold) {
  SessionSummary s = summary("abcdefgh-1234");
  s.turnCount = 8;
  s.turnsOverThreshold = 5;
  s.excessContextTokens = 12'345;
  const auto findings = evaluate(marathonRule(), {s});
  EXPECT_EQ(findings,
            (std::vector<Finding>{expected(
                1, Severity::high, {s.path},
                "In session abcdefgh (app), 5 of 8 turns ran with the context more than 70% full "
                "(63% of the session).",
                12'345)}));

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

TEST(Rules, MegaPasteEstimatesFourCharactersPerToken) {
  SessionSummary s = summary("abcdefgh");
  s.megaPasteCount = 2;
  s.megaPasteTotalChars = 30'002;  // 7,500.5 tokens: the half rounds up
  const auto findings = evaluate(megaPasteRule(), {s, summary("clean")});
  EXPECT_EQ(findings,
            (std::vector<Finding>{expected(
                2, Severity::warn, {s.path},
                "Session abcdefgh (app) contains 2 pasted blob(s) totalling ~30,002 characters "
                "(~7,501 tokens).",
                7'501)}));
}

TEST(Rules, NeverCompactsLooksAtTheWholeHistory) {
  auto deep = [](const std::string& id, std::int64_t turns, double peak) {
    SessionSummary s = summary(id);
    s.turnCount = turns;
    s.peakContextTokens = peak;
    return s;
  };
  const auto findings =
      evaluate(neverCompactsRule(), {deep("a", 15, 140'001), deep("b", 30, 190'000)});
  EXPECT_EQ(findings,
            (std::vector<Finding>{expected(
                3, Severity::high, {},
                "You have 2 long session(s) that pushed deep into the context window, and not one "
                "compaction anywhere in your history.",
                0)}));

  // At exactly 70% full, or with 14 turns, a session is not long and deep.
  EXPECT_TRUE(
      evaluate(neverCompactsRule(), {deep("a", 15, 140'000), deep("b", 14, 190'000)}).empty());
  // One compaction anywhere, even in a short session, shows the habit exists.
  SessionSummary compacted = summary("short");
  compacted.compactionCount = 1;
  EXPECT_TRUE(evaluate(neverCompactsRule(), {deep("a", 15, 190'000), compacted}).empty());
}

TEST(Rules, ColdCacheIdlingReportsSessionsWithColdGaps) {
  SessionSummary s = summary("abcdefgh");
  s.coldGapCount = 2;
  s.coldGapRewriteTokens = 45'000;
  const auto findings = evaluate(coldCacheIdlingRule(), {summary("warm"), s});
  EXPECT_EQ(findings,
            (std::vector<Finding>{expected(
                4, Severity::info, {s.path},
                "Session abcdefgh (app) had 2 idle gap(s) long enough to expire the cache, costing "
                "~45,000 tokens of re-writes.",
                45'000)}));
}

TEST(Rules, KitchenSinkNeedsBothLengthAndTurns) {
  SessionSummary s = summary("abcdefgh");
  s.durationMs = 4 * kHour + 15 * kMinute;  // 4.25 hours, held exactly: rounds up to 4.3
  s.turnCount = 40;
  const auto findings = evaluate(kitchenSinkRule(), {s});
  EXPECT_EQ(findings,
            (std::vector<Finding>{expected(
                5, Severity::warn, {s.path},
                "Session abcdefgh (app) ran 4.3 hours across 40 turns — almost certainly several "
                "unrelated tasks in one context.",
                0)}));  // no turn went over the context threshold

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

TEST(Rules, NoSubagentUseNeedsABigHistoryWithoutSidechainTokens) {
  SessionSummary a = summary("a");
  SessionSummary b = summary("b");
  a.totalTokens = 1'500'000;
  b.totalTokens = 500'000;
  const auto findings = evaluate(noSubagentRule(), {a, b});
  EXPECT_EQ(findings,
            (std::vector<Finding>{expected(
                6, Severity::info, {},
                "Across 2 sessions and 2.0M tokens, you have never used a subagent.", 0)}));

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
