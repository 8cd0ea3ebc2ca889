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

// A list of records within a record: elements that are no object are passed over, and a list
// named again replaces the first.
TEST(CoachingJson, ReadsTheRecordsOfANestedList) {
  const struct {
    const char* json;
    std::vector<std::int64_t> promptLengths;
  } cases[] = {
      {R"({"turns":[{"promptLength":5},7,{"promptLength":6,"usage":{"input":2}}]})", {5, 6}},
      {R"({"turns":[{"promptLength":5}],"project":"p","turns":[{"promptLength":8}]})", {8}},
  };
  for (const auto& c : cases) {
    const Result<LiveSession> read = readRecord<LiveSession>(c.json);
    ASSERT_TRUE(read.ok()) << c.json;
    std::vector<std::int64_t> lengths;
    for (const Turn& turn : read.value().turns) lengths.push_back(turn.promptLength);
    EXPECT_EQ(lengths, c.promptLengths) << c.json;
  }
}

}  // namespace
}  // namespace tallywise
