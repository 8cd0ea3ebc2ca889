#include "session_fold.h"

#include <gtest/gtest.h>

#include "transcript_lines.h"

namespace tallywise {
namespace {

using test::usage;

SessionSummary file(const char* project, const char* sessionId, std::optional<std::string> parent = std::nullopt) {
  SessionSummary s;
  s.project = project;
  s.sessionId = sessionId;
  s.parentSessionId = std::move(parent);
  return s;
}

TEST(GroupSessions, PutsEachSubagentTranscriptInItsSessionOfTheSameProject) {
  const std::vector<SessionSummary> files = {
      file("p", "agent-1", "s1"),   // 0: before its session in the list
      file("p", "s1"),              // 1
      file("p", "agent-2", "s1"),   // 2
      file("q", "agent-3", "s1"),   // 3: another project's s1 is not here: an orphan
      file("p", "s2"),              // 4
      file("p", "agent-4", "gone"), // 5: its session's transcript is gone: an orphan
  };
  EXPECT_EQ(groupSessions(files), (std::vector<SessionFiles>{{1, {0, 2}}, {3, {}}, {4, {}}, {5, {}}}));
}

TEST(FoldSession, AddsTheSubagentsWorkAsSideConversation) {
  std::vector<SessionSummary> files = {file("p", "s1"), file("p", "agent-1", "s1")};
  files[0].usage = usage(10, 20, 300, 100);
  files[0].totalTokens = 430;
  files[0].sidechainTokens = 30;
  files[0].estCostUsd = 1.5;
  files[0].turnCount = 4;
  files[0].peakContextTokens = 410;
  files[1].usage = usage(1, 2, 0, 300);
  files[1].totalTokens = 303;
  files[1].sidechainTokens = 303;
  files[1].estCostUsd = 0.25;
  files[1].turnCount = 1;
  files[1].peakContextTokens = 0;
  const SessionSummary s = foldSession(files, {0, {1}});
  EXPECT_EQ(s.usage, usage(11, 22, 300, 400));
  EXPECT_EQ(s.totalTokens, 733);
  EXPECT_EQ(s.sidechainTokens, 333);
  EXPECT_DOUBLE_EQ(s.estCostUsd, 1.75);
  EXPECT_DOUBLE_EQ(s.cacheHitRatio, 300.0 / 700);
  // The main thread's own figures stay.
  EXPECT_EQ(s.turnCount, 4);
  EXPECT_EQ(s.peakContextTokens, 410);
  EXPECT_EQ(s.sessionId, "s1");
}

}  // namespace
}  // namespace tallywise
