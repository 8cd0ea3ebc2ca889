/*
 * Pins how the live-session signals turn a session and a clock value into a cache countdown, a
 * temperature, a context fill and an ordered list of nudge texts. Each test builds a LiveSession
 * through the fixture's live() and turn(), then passes `now` in as a plain number, so no result
 * depends on the real clock. Inputs a test is not about are kept quiet: zero context tokens, a
 * 10-character prompt, or a last activity equal to `now`. The last two tests leave the nudges and
 * check the findings and the cache-hit percentage.
 */
#include "live_signals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session_fixture.h"

namespace tallywise {
namespace {

using test::live;
using test::turn;

// The nudge texts are written out in full and compared whole, so a change of wording in the
// signals has to be made here too.
const std::string kCompactNow80 =
    "Context is 80% full — run /compact now, before quality drops and every turn costs peak "
    "price.";
const std::string kCooling =
    "Your prompt cache expires in under 90 seconds of inactivity — send your next message soon "
    "or it re-writes at full price.";
const std::string kCold =
    "Cache has gone cold. Your next message will pay a full cache re-write — batch your "
    "remaining questions together.";
const std::string kMegaPaste =
    "That last prompt was a mega-paste. Next time, save it to a file and let Claude read it.";

// Takes the already rounded percent. A fill of 0.795 therefore reads "80% full" here, the same
// number as in kCompactNow80 but with the milder advice.
std::string wrapUp(int pct) {
  return "Context is " + std::to_string(pct) +
         "% full. Wrap up this thread or /compact at the next natural break.";
}

TEST(LiveSignals, CacheCoolsAfterThreeAndAHalfMinutesAndIsColdAfterFive) {
  const std::int64_t now = 1'750'000'000'000;
  const struct {
    // Time since the newest event; the loop subtracts it from `now` to get the session's last
    // activity, so a negative value puts that event in the future.
    std::int64_t idleMs;
    std::int64_t leftMs;
    CacheTemperature temperature;
    std::vector<std::string> nudges;
  } cases[] = {
      {209'000, 91'000, CacheTemperature::warm, {}},
      {210'000, 90'000, CacheTemperature::warm, {}},
      {210'001, 89'999, CacheTemperature::cooling, {kCooling}},
      {299'999, 1, CacheTemperature::cooling, {kCooling}},
      {300'000, 0, CacheTemperature::cold, {kCold}},
      {3'600'000, 0, CacheTemperature::cold, {kCold}},
      {-1'000, 301'000, CacheTemperature::warm, {}},  // newest event stamped in the future
  };
  // With no cache writes on the turn the lifetime is 300,000 ms, so 210,000 idle leaves 90,000,
  // which is still warm; one millisecond more leaves 89,999 and cools. At 300,000 the time left is
  // 0 and stays there, while an event one second ahead gives 301,000.
  for (const auto& c : cases) {
    // turn(0) has no context tokens and a short prompt, so a nudge in the list can come from the
    // cache alone.
    const LiveSession session = live({turn(0)}, now - c.idleMs);
    EXPECT_EQ(cacheTimeLeftMs(session, now), c.leftMs) << c.idleMs;
    EXPECT_EQ(cacheTemperature(session, now), c.temperature) << c.idleMs;
    EXPECT_EQ(liveNudges(session, now), c.nudges) << c.idleMs;
  }
  EXPECT_EQ(temperatureName(CacheTemperature::cooling), "cooling");
}

TEST(LiveSignals, CacheCountsDownFromTheLifetimeTheLastTurnBought) {
  // Guards against calling a one-hour cache cold after five minutes.
  const std::int64_t now = 1'750'000'000'000;
  // Builds a turn that splits its cache writes between the two lifetimes and keeps cacheWrite
  // equal to their sum.
  const auto writing = [](double fiveMinute, double oneHour) {
    Turn t = turn(0);
    t.usage.cacheWrite5m = fiveMinute;
    t.usage.cacheWrite1h = oneHour;
    t.usage.cacheWrite = fiveMinute + oneHour;
    return t;
  };
  const struct {
    std::vector<Turn> turns;
    std::int64_t idleMs;
    std::int64_t leftMs;
    CacheTemperature temperature;
  } cases[] = {
      {{writing(0, 5'000)}, 300'000, 3'300'000, CacheTemperature::warm},
      {{writing(100, 5'000)}, 3'510'001, 89'999, CacheTemperature::cooling},
      {{writing(0, 5'000)}, 3'600'000, 0, CacheTemperature::cold},
      {{writing(5'000, 5'000)}, 300'000, 0, CacheTemperature::cold},  // a tie buys 5 minutes
      {{writing(5'000, 100)}, 300'000, 0, CacheTemperature::cold},
      {{writing(0, 0)}, 200'000, 100'000, CacheTemperature::warm},
      {{writing(0, 5'000), writing(10, 0)}, 300'000, 0, CacheTemperature::cold},  // last turn
      {{writing(10, 0), writing(0, 5'000)}, 300'000, 3'300'000, CacheTemperature::warm},
  };
  // The larger share on the last turn picks the lifetime. Writing 100 against 5,000 buys an hour:
  // 3,600,000 - 3,510,001 leaves 89,999, which is cooling. A turn that wrote nothing falls back to
  // five minutes, 300,000 - 200,000 = 100,000.
  for (const auto& c : cases) {
    const LiveSession session = live(c.turns, now - c.idleMs);
    EXPECT_EQ(cacheTimeLeftMs(session, now), c.leftMs) << c.idleMs;
    EXPECT_EQ(cacheTemperature(session, now), c.temperature) << c.idleMs;
  }
}

TEST(LiveSignals, ContextNudgeFollowsTheLastTurnsFill) {
  const struct {
    double contextTokens;
    double fill;
    std::vector<std::string> nudges;
  } cases[] = {
      {160'000, 0.8, {kCompactNow80}},
      {159'000, 0.795, {wrapUp(80)}},  // the test uses the fill, the text the rounded percent
      {140'000, 0.7, {wrapUp(70)}},
      {138'000, 0.69, {}},
      {200'000,
       1,
       {"Context is 100% full — run /compact now, before quality drops and every "
        "turn costs peak price."}},
  };
  for (const auto& c : cases) {
    // The first turn fills 199,000 of 200,000 tokens, so reading any turn but the last would give
    // 0.995 and the wrong nudge. Last activity and `now` are both 0, which keeps the cache warm
    // and silent.
    const LiveSession session = live({turn(199'000), turn(c.contextTokens)}, 0);
    EXPECT_DOUBLE_EQ(contextFill(session), c.fill) << c.contextTokens;
    EXPECT_EQ(liveNudges(session, 0), c.nudges) << c.contextTokens;
  }
}

TEST(LiveSignals, SessionWithoutTurnsHasNoFillAndNoNudgesButATemperature) {
  // Idle for 999,000 ms by the time asked about, so the cache is cold; even so no cache nudge may
  // appear, because there are no turns.
  const LiveSession session = live({}, 1'000);
  EXPECT_EQ(contextFill(session), 0);
  EXPECT_TRUE(liveNudges(session, 1'000'000).empty());
  EXPECT_EQ(cacheTemperature(session, 1'000'000), CacheTemperature::cold);
}

TEST(LiveSignals, ZeroContextWindowGivesNoFill) {
  // A model id with a "[0k]" window suffix measures the session against 0 tokens: the fill must
  // stay a number, not 0/0.
  LiveSession session = live({turn(0)}, 0);
  // Has to follow live(), which fills in a 200,000-token window.
  session.summary.contextWindow = 0;
  EXPECT_EQ(contextFill(session), 0);
}

TEST(LiveSignals, MegaPasteNudgeLooksAtTheLastPromptOnly) {
  const struct {
    std::vector<Turn> turns;
    bool nudged;
  } cases[] = {
      {{turn(0, 15'000)}, true},
      {{turn(0, 14'999)}, false},
      {{turn(0, 50'000), turn(0, 10)}, false},
  };
  // The limit is inclusive: 15,000 characters nudge and 14,999 do not. A 50,000-character prompt
  // followed by a short one is already past and stays unmentioned.
  for (const auto& c : cases) {
    const auto nudges = liveNudges(live(c.turns, 0), 0);
    EXPECT_EQ(nudges == std::vector<std::string>{kMegaPaste}, c.nudged)
        << c.turns.back().promptLength;
  }
}

TEST(LiveSignals, NudgesComeInTheOrderContextCacheMegaPaste) {
  const std::int64_t now = 1'000'000;
  // One session that trips all three signals: 170,000 of 200,000 tokens is 85%, 250,000 ms idle
  // leaves 50,000 ms, and the prompt is 20,000 characters long.
  const LiveSession session = live({turn(170'000, 20'000)}, now - 250'000);
  EXPECT_EQ(liveNudges(session, now),
            (std::vector<std::string>{
                "Context is 85% full — run /compact now, before quality drops and every turn "
                "costs peak price.",
                kCooling, kMegaPaste}));
}

TEST(LiveSignals, FindingsNameOnlyTheLiveSession) {
  LiveSession session = live({turn(0, 20'000), turn(0)}, 0);
  session.summary.megaPasteCount = 1;
  session.summary.megaPasteTotalChars = 20'000;
  // Big and without subagents, long and deep: R4 and R7 would fire over a history.
  session.summary.totalTokens = 5'000'000;
  // Overrides the count of 2 that live() took from the turns, to get past the 15 turns at which R4
  // starts to judge.
  session.summary.turnCount = 20;
  session.summary.peakContextTokens = 190'000;
  const auto findings = liveSessionFindings(session);
  // The assertion must stop the test here, since the next lines index findings[0].
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].ruleId, "R3");
  EXPECT_EQ(findings[0].sessionPaths, std::vector<std::string>{session.summary.path});
}

TEST(LiveSignals, CacheHitPercentRoundsHalvesUp) {
  // 0.125 is held exactly in binary, so 12.5 is a true half and goes up to 13; 12.4 goes down to
  // 12.
  const std::pair<double, double> cases[] = {{0.125, 13}, {0.124, 12}, {1, 100}, {0, 0}};
  for (const auto& [ratio, pct] : cases) {
    LiveSession session = live({}, 0);
    session.summary.cacheHitRatio = ratio;
    EXPECT_EQ(cacheHitPct(session), pct) << ratio;
  }
}

}  // namespace
}  // namespace tallywise
