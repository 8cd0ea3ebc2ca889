// R5: idle gaps longer than the cache lifetime make the next turn re-write the whole cache.
#include <algorithm>

#include "number_text.h"
#include "rule_base.h"
#include "rules.h"

namespace tallywise {

namespace {

// Below three turns there is too little of a session to judge its rhythm.
constexpr std::int64_t kScoreMinTurns = 3;
// Five or more gaps bring the score down to 0.
constexpr int kScorePenaltyPerGap = 20;

constexpr RuleTexts kTexts{
    "R5",
    "Cold-cache idling",
    "Cache entries live ~5 minutes. After a coffee break the whole context is re-cached at "
    "1.25\u20132x the normal input price.",
    "Group your questions instead of trickling them, and wrap up a thread before stepping away.",
    "The prompt cache usually expires after ~5 minutes of inactivity. Walk away mid-session and "
    "the next message rebuilds the cache at full write price. Batch your interactions; if you "
    "know you are leaving for a while, finish the thought first.",
};

class ColdCacheIdlingRule final : public PerSessionRule {
 public:
  ColdCacheIdlingRule() : PerSessionRule(kTexts) {}

  std::optional<int> scoreSession(const SessionSummary& session,
                                  const CoachContext&) const override {
    // No score differs from a score of 100. judge has no such minimum, so a two-turn session with
    // a cold gap is still reported although it goes unscored.
    if (session.turnCount < kScoreMinTurns) return std::nullopt;
    // The floor is needed because the gap count has no upper limit here: 2 gaps give 60, while 6
    // would give -20 and become 0.
    return static_cast<int>(
        std::max<std::int64_t>(0, 100 - kScorePenaltyPerGap * session.coldGapCount));
  }

 protected:
  std::optional<Finding> judge(const SessionSummary& session, const CoachConfig&) const override {
    if (session.coldGapCount == 0) return std::nullopt;
    // One finding covers all gaps of the session. The text shows the re-write tokens rounded and
    // grouped, while the last argument passes the same figure on unrounded.
    return finding(Severity::info, {session.path},
                   "Session " + sessionLabel(session) + " had " +
                       std::to_string(session.coldGapCount) +
                       " idle gap(s) long enough to expire the cache, costing ~" +
                       groupedWhole(session.coldGapRewriteTokens) + " tokens of re-writes.",
                   session.coldGapRewriteTokens);
  }
};

}  // namespace

// The rule is built on the first call and lives until the program ends, so callers may keep the
// reference.
const CoachRule& coldCacheIdlingRule() {
  static const ColdCacheIdlingRule rule;
  return rule;
}

}  // namespace tallywise
