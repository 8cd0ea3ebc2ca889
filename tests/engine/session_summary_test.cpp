#include "session_summary.h"

#include <gtest/gtest.h>

#include "model_catalog.h"
#include "record_json.h"
#include "transcript_lines.h"

namespace tallywise {
namespace {

using test::usage;

const TranscriptInfo kEntry{"/p/proj/s1.jsonl", "proj", "s1", 1234, 1700000000000};

Turn turn(std::string model, double context, TokenUsage main = {}, TokenUsage side = {}) {
  Turn t;
  t.model = std::move(model);
  t.contextTokens = context;
  t.usage = main;
  t.sidechainUsage = side;
  return t;
}

SessionSummary summarize(const std::vector<Turn>& turns, ParsedTranscript parsed = {}) {
  return summarizeSession(kEntry, parsed, turns, builtInCatalog(), CoachConfig{});
}

TEST(SummarizeSession, WithoutTurns) {
  ParsedTranscript parsed;
  parsed.skipped = 2;
  parsed.total = 5;
  parsed.entrypoint = "cli";
  EXPECT_EQ(toJson(summarize({}, parsed)),
            R"({"sessionId":"s1","project":"proj","path":"/p/proj/s1.jsonl","entrypoint":"cli","cwd":null,)"
            R"("startTs":0,"endTs":0,"durationMs":0,"turnCount":0,"models":[],"callModels":[],)"
            R"("usage":{"input":0,"output":0,"cacheRead":0,"cacheWrite":0,"cacheWrite5m":0,"cacheWrite1h":0},)"
            R"("totalTokens":0,"sidechainTokens":0,"peakContextTokens":0,"contextWindow":200000,)"
            R"("cacheHitRatio":1,"estCostUsd":0,"compactionCount":0,"coldGapCount":0,)"
            R"("coldGapRewriteTokens":0,"megaPasteCount":0,"megaPasteTotalChars":0,)"
            R"("turnsOverThreshold":0,"excessContextTokens":0,"firstTurnCacheWrite":0,)"
            R"("skipped":2,"totalLines":5,"fileSize":1234,"mtimeMs":1700000000000,"parentSessionId":null,"callLog":""})");
}

TEST(SummarizeSession, CountsColdGapsAndMegaPastesAtTheirBounds) {
  std::vector<Turn> turns(5, turn("claude-opus-4-5", 0, usage(0, 0, 0, 20'000)));
  turns[1].gapBeforeMs = 300'000;  // exactly the cache lifetime: still warm
  turns[2].gapBeforeMs = 300'001;
  turns[3].gapBeforeMs = 900'000;
  turns[3].usage.cacheWrite = 19'999;  // too little rewritten to count
  turns[0].promptLength = 15'000;
  turns[1].promptLength = 14'999;
  turns[4].promptLength = 20'000;
  turns[4].compactedBefore = true;
  const SessionSummary s = summarize(turns);
  EXPECT_EQ(s.coldGapCount, 1);
  EXPECT_EQ(s.coldGapRewriteTokens, 20'000);
  EXPECT_EQ(s.megaPasteCount, 2);
  EXPECT_EQ(s.megaPasteTotalChars, 35'000);
  EXPECT_EQ(s.compactionCount, 1);
  EXPECT_EQ(s.firstTurnCacheWrite, 20'000);
}

TEST(SummarizeSession, MeasuresContextAgainstTheWidenedWindow) {
  struct Case {
    const char* name;
    std::vector<Turn> turns;
    double window;
    std::int64_t over;
    double excess;
  };
  const Case cases[] = {
      {"a turn at the threshold is not over it",
       {turn("claude-opus-4-5", 140'000), turn("claude-opus-4-5", 140'001)}, 200'000, 1, 1},
      {"a peak above the window widens it",
       {turn("claude-opus-4-5", 300'000), turn("claude-opus-4-5", 350'001.4)}, 500'000, 1, 1},
      {"the excess is rounded once, halves up",
       {turn("claude-opus-4-5", 140'000.25), turn("claude-opus-4-5", 140'000.25)}, 200'000, 2, 1},
      {"the window comes from the model that appeared last",
       {turn("claude-opus-4-6", 0), turn("claude-opus-4-5", 0), turn("claude-opus-4-6", 0)}, 200'000, 0, 0},
  };
  for (const Case& c : cases) {
    const SessionSummary s = summarize(c.turns);
    EXPECT_EQ(s.contextWindow, c.window) << c.name;
    EXPECT_EQ(s.turnsOverThreshold, c.over) << c.name;
    EXPECT_EQ(s.excessContextTokens, c.excess) << c.name;
  }
  EXPECT_EQ(summarize(cases[3].turns).models,
            (std::vector<std::string>{"claude-opus-4-6", "claude-opus-4-5"}));
}

TEST(SummarizeSession, PricesEachCallAtItsOwnModel) {
  using test::assistant;
  using test::prompt;
  const TokenUsage million5m = usage(1'000'000, 0, 0, 1'000'000, 1'000'000, 0);
  const struct {
    const char* name;
    std::vector<TranscriptEvent> calls;
    double cost;
  } cases[] = {
      {"a turn that switches model prices each call at its own",
       {assistant(1, "claude-opus-4-8", million5m), assistant(2, "claude-haiku-4-5", usage(0, 1'000'000))},
       5 + 6.25 + 5},
      {"subagent work at the subagent's model, not the turn's",
       {assistant(1, "claude-opus-4-8", usage(0, 0)),
        assistant(2, "claude-haiku-4-5", usage(1'000'000, 0), "", true)},
       1},
      {"a call written as two lines counts once, with its larger output",
       {assistant(1, "claude-haiku-4-5", usage(0, 1), "m1"),
        assistant(2, "claude-haiku-4-5", usage(0, 1'000'000), "m1")},
       5},
      {"an unknown model and a cache write without its split cost nothing",
       {assistant(1, "mystery", usage(1'000'000, 1'000'000)),
        assistant(2, "claude-opus-4-8", usage(0, 0, 0, 1'000'000))},
       0},
      {"a prompt of exactly the long-context threshold is billed at the usual rates",
       {assistant(1, "claude-sonnet-4-5", usage(150'000, 10'000, 50'000))}, 0.45 + 0.15 + 0.015},
      {"a prompt past the threshold is billed whole at the long-context rates",
       {assistant(1, "claude-sonnet-4-5", usage(150'000, 10'000, 50'001))},
       0.9 + 0.225 + 0.0300006},
      {"a long prompt of a model without such rates stays at its own",
       {assistant(1, "claude-opus-4-8", usage(0, 0, 1'000'000))}, 0.5},
  };
  for (const auto& c : cases) {
    ParsedTranscript parsed;
    parsed.events.push_back(prompt(0));
    parsed.events.insert(parsed.events.end(), c.calls.begin(), c.calls.end());
    EXPECT_NEAR(summarizeTranscript(kEntry, parsed, builtInCatalog(), CoachConfig{}).estCostUsd, c.cost, 1e-12)
        << c.name;
  }
}

// Guards re-pricing a stored history without reading it: where the summary holds what pricing
// takes, the result is what a fresh analysis under the new rates gives; elsewhere there is none.
TEST(RepricedSummary, IsTheFreshAnalysisWhereTheSummaryHoldsWhatPricingTakes) {
  using test::assistant;
  using test::prompt;
  ModelList dearer = builtInCatalog();
  for (ModelPrice& row : dearer) {
    row.inputPerMTok *= 3;
    row.outputPerMTok *= 2;
    row.cacheWrite5mPerMTok += 1;
    row.cacheReadPerMTok /= 2;
    if (row.longContext) row.longContext->inputPerMTok *= 3;
  }
  ModelList narrower = builtInCatalog();
  for (ModelPrice& row : narrower) row.contextWindow = 100'000;
  const TokenUsage call = usage(120'000, 9'000, 30'000, 4'000, 4'000, 0);
  const struct {
    const char* name;
    std::vector<TranscriptEvent> calls;
    const ModelList& models;
    bool repriced;
  } cases[] = {
      {"one model on the main thread", {assistant(1, "claude-opus-4-5", call, "a"), assistant(2, "claude-opus-4-5", call, "b")}, dearer, true},
      {"long-context rates that no prompt reached", {assistant(1, "claude-sonnet-4-5", call)}, dearer, true},
      {"a prompt past the long-context threshold", {assistant(1, "claude-sonnet-4-5", usage(190'000, 10, 20'000))}, dearer, false},
      {"two models", {assistant(1, "claude-opus-4-5", call), assistant(2, "claude-haiku-4-5", call)}, dearer, false},
      {"subagent work of the same model", {assistant(1, "claude-opus-4-5", call), assistant(2, "claude-opus-4-5", call, "", true)}, dearer, true},
      {"subagent work under long-context rates", {assistant(1, "claude-sonnet-4-5", call), assistant(2, "claude-sonnet-4-5", call, "", true)}, dearer, false},
      {"a model switched within a turn", {assistant(1, "claude-opus-4-5", call, "a"), assistant(2, "claude-opus-4-1", call, "b")}, dearer, false},
      {"a window that measures the session otherwise", {assistant(1, "claude-opus-4-5", usage(10, 10, 50'000))}, narrower, false},
  };
  for (const auto& c : cases) {
    ParsedTranscript parsed;
    parsed.events.push_back(prompt(0));
    parsed.events.insert(parsed.events.end(), c.calls.begin(), c.calls.end());
    const SessionSummary before = summarizeTranscript(kEntry, parsed, builtInCatalog(), CoachConfig{});
    const std::optional<SessionSummary> repriced = repricedSummary(before, c.models);
    ASSERT_EQ(repriced.has_value(), c.repriced) << c.name;
    if (!repriced) continue;
    SessionSummary fresh = summarizeTranscript(kEntry, parsed, c.models, CoachConfig{});
    EXPECT_NEAR(repriced->estCostUsd, fresh.estCostUsd, 1e-12) << c.name;
    EXPECT_NE(repriced->estCostUsd, before.estCostUsd) << c.name;
    fresh.estCostUsd = repriced->estCostUsd;
    EXPECT_EQ(*repriced, fresh) << c.name;
  }
}

TEST(SummarizeSession, ASubagentTranscriptIsPricedAndNamesItsSession) {
  ParsedTranscript parsed;
  parsed.sessionId = "0b1c";
  parsed.events = {test::assistant(1, "claude-haiku-4-5", usage(10, 20, 300, 100, 100), "", true)};
  const TranscriptInfo entry{"/p/proj/0b1c/subagents/agent-7.jsonl", "proj", "agent-7", 1, 1};
  const SessionSummary s = summarizeTranscript(entry, parsed, builtInCatalog(), CoachConfig{});
  EXPECT_TRUE(s.models.empty());
  EXPECT_EQ(s.contextWindow, 200'000);
  EXPECT_DOUBLE_EQ(s.estCostUsd, (10 * 1 + 20 * 5 + 300 * 0.1 + 100 * 1.25) / 1e6);
  EXPECT_EQ(s.totalTokens, s.sidechainTokens);
  EXPECT_EQ(s.cacheHitRatio, 0.75);
  EXPECT_EQ(s.parentSessionId, "0b1c");
}

TEST(SummarizeSession, SpansFromTheFirstTurnToTheLast) {
  std::vector<Turn> turns = {turn("m", 0), turn("m", 0)};
  turns[0].startTs = 1000;
  turns[0].endTs = 5000;
  turns[1].startTs = 4000;
  turns[1].endTs = 900;  // out of order: the duration never goes negative
  const SessionSummary s = summarize(turns);
  EXPECT_EQ(s.startTs, 1000);
  EXPECT_EQ(s.endTs, 900);
  EXPECT_EQ(s.durationMs, 0);
  EXPECT_EQ(s.turnCount, 2);
}

}  // namespace
}  // namespace tallywise
