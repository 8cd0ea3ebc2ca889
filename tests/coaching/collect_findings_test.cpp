#include "collect_findings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules.h"
#include "session_fixture.h"

namespace tallywise {
namespace {

using test::kHour;
using test::summary;

std::vector<std::string> ruleIds(const std::vector<Finding>& findings) {
  std::vector<std::string> ids;
  for (const Finding& f : findings) ids.push_back(f.ruleId);
  return ids;
}

TEST(CollectFindings, SortsByWasteLargestFirstKeepingRuleOrderForTies) {
  // One session that breaks R2, R3, R5 and R6 (R2 counts its excess tokens, so R6, which
  // measures the same ones, counts none), and a history big enough for R4 and R7.
  SessionSummary s = summary("big");
  s.turnCount = 40;
  s.durationMs = 5 * test::kHour;
  s.turnsOverThreshold = 30;
  s.excessContextTokens = 9'000;
  s.peakContextTokens = 190'000;
  s.megaPasteCount = 1;
  s.megaPasteTotalChars = 40'000;  // 10,000 tokens
  s.coldGapCount = 1;
  s.coldGapRewriteTokens = 9'500;
  s.totalTokens = 3'000'000;
  const std::vector<SessionSummary> sessions{s};

  const auto findings = collectFindings({sessions, CoachConfig{}});
  EXPECT_EQ(ruleIds(findings), (std::vector<std::string>{"R3", "R5", "R2", "R4", "R6", "R7"}));

  // Zero-waste findings come last in rule order: R4, then a zero-waste R6, then R7.
  s.turnsOverThreshold = 0;
  s.excessContextTokens = 0;
  const std::vector<SessionSummary> calm{s};
  EXPECT_EQ(ruleIds(collectFindings({calm, CoachConfig{}})),
            (std::vector<std::string>{"R3", "R5", "R4", "R6", "R7"}));
}

TEST(CollectFindings, AppliesOnlyTheRulesItIsGiven) {
  SessionSummary s = summary("paste");
  s.megaPasteCount = 1;
  s.megaPasteTotalChars = 20'000;
  s.coldGapCount = 1;
  const std::vector<SessionSummary> sessions{s};
  const CoachRule* const onlyR5[] = {&coldCacheIdlingRule()};
  EXPECT_EQ(ruleIds(collectFindings({sessions, CoachConfig{}}, onlyR5)),
            std::vector<std::string>{"R5"});
  EXPECT_TRUE(collectFindings({{}, CoachConfig{}}).empty());
}

}  // namespace
}  // namespace tallywise
