#include "coaching_json.h"

#include <gtest/gtest.h>

namespace tallywise {
namespace {

TEST(CoachingJson, WritesMembersInRecordOrder) {
  const Finding finding{
      "R3", "The mega-paste", Severity::warn, {"/p/a.jsonl"}, "blob \"x\"", "why", "fix", 3750};
  EXPECT_EQ(toJson(std::vector<Finding>{finding}),
            R"([{"ruleId":"R3","ruleName":"The mega-paste","severity":"warn",)"
            R"("sessionPaths":["/p/a.jsonl"],"what":"blob \"x\"","why":"why","fix":"fix",)"
            R"("wastedTokens":3750}])");
  EXPECT_EQ(toJson(WeekTotals{1200, 0, 0.25}),
            R"({"thisWeekTokens":1200,"lastWeekTokens":0,"thisWeekCostUsd":0.25})");
  EXPECT_EQ(toJson(DailyUsage{{{"3/7", 5}, {"3/8", 0}}, 5}),
            R"({"entries":[{"label":"3/7","tokens":5},{"label":"3/8","tokens":0}],"max":5})");
}

}  // namespace
}  // namespace tallywise
