#include "turns.h"

#include <gtest/gtest.h>

#include "transcript_lines.h"

namespace tallywise {
namespace {

using test::assistant;
using test::compaction;
using test::prompt;
using test::toolResult;
using test::usage;

TEST(AssembleTurns, NoTurnsWithoutEventsOtherThanCompactions) {
  EXPECT_TRUE(assembleTurns({}).empty());
  EXPECT_TRUE(assembleTurns({compaction(5), compaction(6)}).empty());
}

TEST(AssembleTurns, FoldsEachPromptAndWhatFollows) {
  const std::vector<Turn> turns = assembleTurns({
      prompt(1000, 12),
      assistant(2000, "claude-opus-4-6", usage(10, 5, 100, 50)),
      toolResult(3000),
      assistant(4000, "claude-sonnet-4-6", usage(1, 2, 300, 0)),
      assistant(4500, "claude-haiku-4-5", usage(7, 7, 7, 7), "", true),
      prompt(10000, 3),
      prompt(12000, 4),
  });
  ASSERT_EQ(turns.size(), 3u);
  EXPECT_EQ(turns[0].startTs, 1000);
  EXPECT_EQ(turns[0].endTs, 4500);
  EXPECT_EQ(turns[0].promptLength, 12);
  EXPECT_EQ(turns[0].model, "claude-sonnet-4-6");  // the last main-thread call's
  EXPECT_EQ(turns[0].contextTokens, 301);           // the largest single input + cache read + write
  EXPECT_EQ(turns[0].usage, usage(11, 7, 400, 50));
  EXPECT_EQ(turns[0].sidechainUsage, usage(7, 7, 7, 7));
  EXPECT_EQ(turns[1].gapBeforeMs, 10000 - 4500);
  EXPECT_EQ(turns[1].model, "");  // two prompts in a row: the first turn has no call
  EXPECT_EQ(turns[2].gapBeforeMs, 2000);
}

TEST(AssembleTurns, OpensTheFirstTurnAtAnyEvent) {
  // A subagent transcript: every line on the side chain, one turn without a model.
  TranscriptEvent sidechainPrompt = prompt(500, 40);
  sidechainPrompt.sidechain = true;
  const std::vector<Turn> turns = assembleTurns({
      sidechainPrompt,
      assistant(900, "claude-haiku-4-5", usage(1, 1), "m1", true),
  });
  ASSERT_EQ(turns.size(), 1u);
  EXPECT_EQ(turns[0].promptLength, 0);
  EXPECT_EQ(turns[0].startTs, 500);
  EXPECT_EQ(turns[0].model, "");
  EXPECT_EQ(turns[0].contextTokens, 0);
  EXPECT_EQ(turns[0].sidechainUsage, usage(1, 1));
}

TEST(AssembleTurns, MarksTheTurnAfterACompaction) {
  const std::vector<Turn> turns = assembleTurns({
      compaction(1), prompt(10), assistant(20, "m", usage(1, 1)), compaction(25),
      assistant(30, "m", usage(1, 1)), compaction(40), compaction(41), prompt(50), prompt(60),
      compaction(70)});
  ASSERT_EQ(turns.size(), 3u);
  EXPECT_TRUE(turns[0].compactedBefore);
  EXPECT_EQ(turns[0].endTs, 30);  // a compaction moves no end
  EXPECT_TRUE(turns[1].compactedBefore);
  EXPECT_FALSE(turns[2].compactedBefore);
}

TEST(AssembleTurns, TimesNeverRunBackwards) {
  const std::vector<Turn> turns = assembleTurns({
      prompt(0), toolResult(5000), toolResult(0), prompt(4000), assistant(4100, "m", usage(1, 1))});
  ASSERT_EQ(turns.size(), 2u);
  EXPECT_EQ(turns[0].startTs, 0);
  EXPECT_EQ(turns[0].endTs, 5000);  // an event at 0 does not lower it
  EXPECT_EQ(turns[1].gapBeforeMs, 0);  // starts before the previous one ended
}

TEST(AssembleTurns, AnyModelTextReplacesTheTurnsModel) {
  const std::vector<Turn> turns = assembleTurns({
      prompt(0), assistant(1, "claude-opus-4-6", usage(1, 1)), assistant(2, "unknown", usage(1, 1))});
  EXPECT_EQ(turns.at(0).model, "unknown");
}

// Claude Code writes one response as one line per content block, repeating id and usage.
TEST(AssembleTurns, CountsTheLinesOfOneCallOnce) {
  const std::vector<Turn> turns = assembleTurns({
      prompt(0),
      assistant(10, "claude-opus-4-6", usage(3, 9, 1000, 200), "msg_A"),
      assistant(20, "claude-opus-4-6", usage(3, 160, 1000, 200), "msg_A"),
      toolResult(25),
      assistant(30, "claude-opus-4-6", usage(3, 160, 1000, 200), "msg_A"),
      assistant(40, "claude-opus-4-6", usage(1, 1), ""),  // no id: never merged
      assistant(50, "claude-opus-4-6", usage(1, 1), ""),
      prompt(100),
      assistant(110, "claude-opus-4-6", usage(3, 160, 5000, 0), "msg_A"),  // ties: the latest copy
  });
  ASSERT_EQ(turns.size(), 2u);
  // Counted where the call first appeared, with the usage of its chosen copy.
  EXPECT_EQ(turns[0].usage, usage(3 + 1 + 1, 160 + 1 + 1, 5000, 0));
  EXPECT_EQ(turns[0].contextTokens, 5000 + 3);
  EXPECT_EQ(turns[0].endTs, 50);
  EXPECT_EQ(turns[1].usage, usage(0, 0));
  EXPECT_EQ(turns[1].endTs, 110);  // a later copy still extends its own turn
}

// Guards the live tracker, which extends its ledger as a transcript grows: however the events
// arrive, the calls count as over the whole list, a copy that comes later with more output
// included.
TEST(CallLedger, CountsAsTheWholeListWhereverTheEventsAreCut) {
  const std::vector<TranscriptEvent> events = {
      prompt(0),
      assistant(10, "claude-opus-4-6", usage(3, 9, 1000, 200), "msg_A"),
      assistant(20, "claude-opus-4-6", usage(3, 160, 1000, 200), "msg_A"),
      assistant(30, "<synthetic>", usage(0, 0), "y"),
      assistant(40, "claude-opus-4-6", usage(1, 1), ""),
      prompt(100),
      assistant(110, "claude-opus-4-6", usage(3, 170, 5000, 0), "msg_A"),
      assistant(120, "claude-opus-4-6", usage(2, 2), "msg_B"),
  };
  const std::vector<std::size_t> whole = callUsage(events);
  EXPECT_EQ(whole[1], 6u) << "the later copy with more output counts, where the first stood";
  for (std::size_t first = 0; first <= events.size(); ++first) {
    for (std::size_t second = first; second <= events.size(); ++second) {
      CallLedger ledger;
      std::vector<TranscriptEvent> grown;
      for (const std::size_t cut : {first, second, events.size()}) {
        grown.insert(grown.end(), events.begin() + static_cast<std::ptrdiff_t>(grown.size()),
                     events.begin() + static_cast<std::ptrdiff_t>(cut));
        ledger.extend(grown);
      }
      EXPECT_EQ(ledger.sources(), whole) << "cut at " << first << " and " << second;
    }
  }
}

TEST(AssembleTurns, SyntheticRepliesOnlyExtendTheTurn) {
  const std::vector<Turn> turns = assembleTurns({
      assistant(5, "<synthetic>", usage(0, 0), "x"),
      prompt(10),
      assistant(20, "claude-opus-4-6", usage(50, 5)),
      assistant(30, "<synthetic>", usage(0, 0), "y"),
  });
  ASSERT_EQ(turns.size(), 2u);
  EXPECT_EQ(turns[0].model, "");
  EXPECT_EQ(turns[1].model, "claude-opus-4-6");
  EXPECT_EQ(turns[1].endTs, 30);
  EXPECT_EQ(turns[1].contextTokens, 50);
}

}  // namespace
}  // namespace tallywise
