/*
 * Checks the path from single rule scores to a session score, a letter grade and the hygiene score
 * of a whole history. A rule may return no score for a session, and such rules are left out of the
 * mean instead of counting as 0; the same holds for sessions without a score in the hygiene mean.
 * The real rules are used for the session scores, while a table-driven rule isolates the weighting
 * by age.
 */
#include "scoring.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "rules.h"
#include "session_fixture.h"

namespace tallywise {
namespace {

using test::kDay;
using test::summary;

// An empty history with the default configuration: the rules scored against it can draw on nothing
// but the session itself and the thresholds.
const CoachContext kNoSessions{{}, CoachConfig{}};

// Leaves out the rule list, so the default set of rules does the judging.
std::optional<int> scoreOf(const SessionSummary& s) { return sessionScore(s, kNoSessions); }

TEST(Scoring, SessionScoreIsTheRoundedMeanOfTheRulesThatJudge) {
  SessionSummary twoTurns = summary("two");
  twoTurns.turnCount = 2;
  // R3 and R6 alone judge it: 100 and 100.
  EXPECT_EQ(scoreOf(twoTurns), 100);

  // One paste: R3 75, R6 100; the mean 87.5 rounds up.
  twoTurns.megaPasteCount = 1;
  EXPECT_EQ(scoreOf(twoTurns), 88);

  // R2 25, R3 100, R5 80, R6 100; R4 has no opinion below 15 turns: 76.25.
  SessionSummary ten = summary("ten");
  ten.turnCount = 10;
  // Half the turns over the threshold brings R2 to 25, and the mean is 305 / 4 = 76.25, which
  // rounds down.
  ten.turnsOverThreshold = 5;
  ten.coldGapCount = 1;
  EXPECT_EQ(scoreOf(ten), 76);
}

// The fields the rule scores read.
struct Shape {
  // Designated initializers must follow declaration order, so reordering these members breaks the
  // table below. A field left out stays 0, which is why each row names just what it needs.
  std::int64_t turns = 0;
  std::int64_t over = 0;
  std::int64_t pastes = 0;
  double peak = 0;
  std::int64_t compactions = 0;
  std::int64_t gaps = 0;
  std::int64_t durationMs = 0;
};

// Starts from the fixture's 200,000-token window, so a peak of 140,000 is exactly 70% and 140,001
// is the first value above it.
SessionSummary shaped(const Shape& shape) {
  SessionSummary s = summary("s");
  s.turnCount = shape.turns;
  s.turnsOverThreshold = shape.over;
  s.megaPasteCount = shape.pastes;
  s.peakContextTokens = shape.peak;
  s.compactionCount = shape.compactions;
  s.coldGapCount = shape.gaps;
  s.durationMs = shape.durationMs;
  return s;
}

TEST(Scoring, EachRuleScoresOnItsOwnScale) {
  const struct {
    const char* label;
    const CoachRule& rule;
    Shape shape;
    std::optional<int> score;
  } cases[] = {
      {"R1 never judges one session", coldRestartRule(), {}, std::nullopt},
      {"R7 never judges one session", noSubagentRule(), {}, std::nullopt},
      {"R2 below 8 turns", marathonRule(), {.turns = 7}, std::nullopt},
      {"R2 floors at 0", marathonRule(), {.turns = 12, .over = 9}, 0},
      {"R3 two pastes", megaPasteRule(), {.pastes = 2}, 50},
      {"R3 four pastes", megaPasteRule(), {.pastes = 4}, 0},
      {"R4 not deep at 70%", neverCompactsRule(), {.turns = 15, .peak = 140'000}, std::nullopt},
      {"R4 never compacted", neverCompactsRule(), {.turns = 15, .peak = 140'001}, 40},
      {"R4 compacted itself",
       neverCompactsRule(),
       {.turns = 15, .peak = 140'001, .compactions = 1},
       100},
      {"R5 below 3 turns", coldCacheIdlingRule(), {.turns = 2, .gaps = 1}, std::nullopt},
      {"R5 two gaps", coldCacheIdlingRule(), {.turns = 3, .gaps = 2}, 60},
      {"R5 floors at 0", coldCacheIdlingRule(), {.turns = 3, .gaps = 6}, 0},
      {"R6 kitchen sink", kitchenSinkRule(), {.turns = 40, .durationMs = 4 * test::kHour}, 40},
  };
  for (const auto& c : cases) {
    // Comparing optionals keeps "no opinion" (nullopt) apart from a real score of 0, which the
    // floor rows expect.
    EXPECT_EQ(c.rule.scoreSession(shaped(c.shape), kNoSessions), c.score) << c.label;
  }
}

TEST(Scoring, SessionScoreIsNullWhenNoRuleJudges) {
  // Neither rule scores a single session, so the mean has nothing to divide by; an empty rule list
  // must end the same way.
  const CoachRule* const silent[] = {&coldRestartRule(), &noSubagentRule()};
  EXPECT_EQ(sessionScore(summary("s"), kNoSessions, silent), std::nullopt);
  EXPECT_EQ(sessionScore(summary("s"), kNoSessions, {}), std::nullopt);
}

TEST(Scoring, GradeLettersStepEveryTenPoints) {
  const std::pair<int, const char*> cases[] = {{100, "A"}, {90, "A"}, {89, "B"}, {80, "B"},
                                               {70, "C"},  {60, "D"}, {59, "F"}, {0, "F"}};
  for (const auto& [score, letter] : cases) EXPECT_EQ(gradeLetter(score), letter) << score;
  // Gives the same letters as gradeLetter but also accepts a missing score, shown as a dash.
  EXPECT_EQ(gradeText(84), "B");
  EXPECT_EQ(gradeText(std::nullopt), "—");
}

// Scores each session by a fixed table, so the weighting is tested apart from the rules.
class TableRule final : public CoachRule {
 public:
  explicit TableRule(std::map<std::string, int> scores) : scores_(std::move(scores)) {}
  std::string_view id() const override { return "T"; }
  std::string_view name() const override { return "table"; }
  std::string_view learnSummary() const override { return ""; }
  std::vector<Finding> evaluate(const CoachContext&) const override { return {}; }
  std::optional<int> scoreSession(const SessionSummary& s, const CoachContext&) const override {
    const auto it = scores_.find(s.sessionId);
    // An id outside the table gets no score, which is how the "nobody" session below drops out of
    // the mean.
    return it == scores_.end() ? std::nullopt : std::optional<int>(it->second);
  }

 private:
  std::map<std::string, int> scores_;
};

TEST(Scoring, HygieneWeighsSessionsByHowRecentlyTheyEnded) {
  const std::int64_t now = 1'750'000'000'000;
  const TableRule table({{"recent", 100}, {"old", 40}, {"future", 10}});
  // Holds a pointer to the local `table`, which must outlive the calls that use it.
  const CoachRule* const rules[] = {&table};
  auto ended = [](const std::string& id, std::int64_t endTs) {
    SessionSummary s = summary(id);
    s.endTs = endTs;
    return s;
  };

  // Weights 1 and 0.5: (100 + 20) / 1.5.
  const std::vector<SessionSummary> history{ended("recent", now), ended("old", now - 14 * kDay)};
  // A plain mean would be 70, so 80 shows that the session 14 days old counts half.
  EXPECT_EQ(hygieneScore({history, CoachConfig{}}, now, rules), 80);

  // An end in the future weighs 1, like one that ended just now: (100 + 10) / 2 = 55.
  const std::vector<SessionSummary> ahead{ended("recent", now), ended("future", now + kDay)};
  // Without the cap at 1, a day ahead would weigh about 1.05 and the result would round to 54.
  EXPECT_EQ(hygieneScore({ahead, CoachConfig{}}, now, rules), 55);

  // Sessions without a score are left out, not counted as 0.
  const std::vector<SessionSummary> partly{ended("recent", now), ended("nobody", now)};
  // Counting the unscored session as 0 would give 50.
  EXPECT_EQ(hygieneScore({partly, CoachConfig{}}, now, rules), 100);
}

TEST(Scoring, HygieneIsNullWithoutWeight) {
  const std::int64_t now = 1'750'000'000'000;
  EXPECT_EQ(hygieneScore(kNoSessions, now), std::nullopt);
  // Sessions without turns end at 0: decades old, their weight underflows to nothing.
  const std::vector<SessionSummary> empty{summary("a"), summary("b")};
  EXPECT_EQ(hygieneScore({empty, CoachConfig{}}, now), std::nullopt);
}

}  // namespace
}  // namespace tallywise
