// R4: long sessions that run deep into the context window and are never compacted carry every
// old tool call along on every turn.
#include <algorithm>

#include "rule_base.h"
#include "rules.h"

namespace tallywise {

namespace {

constexpr int kCompactedScore = 100;
constexpr int kNeverCompactedScore = 40;

constexpr RuleTexts kTexts{
    "R4",
    "Never compacts",
    "Without /compact, a long session carries every old tool call and dead end along on every "
    "turn \u2014 pure cost with zero benefit.",
    "When you finish a sub-task in a long session, type /compact. When you switch to an unrelated "
    "task, type /clear (or start a new session).",
    "/compact summarizes the conversation so far and frees most of the context window while "
    "keeping what matters. /clear wipes it for a fresh start. If you never use either, long "
    "sessions just grind toward the context limit at maximum cost.",
};

bool isLongAndDeep(const SessionSummary& session, const CoachConfig& config) {
  return session.turnCount >= config.longSessionMinTurns &&
         session.peakContextTokens > config.marathonContextPct * session.contextWindow;
}

class NeverCompactsRule final : public FixedTextRule {
 public:
  NeverCompactsRule() : FixedTextRule(kTexts) {}

  // One finding about the whole history: a single compaction anywhere shows the habit exists.
  std::vector<Finding> evaluate(const CoachContext& context) const override {
    const auto& sessions = context.sessions;
    const auto longAndDeep = std::count_if(sessions.begin(), sessions.end(), [&](const auto& s) {
      return isLongAndDeep(s, context.config);
    });
    const bool anyCompaction = std::any_of(sessions.begin(), sessions.end(),
                                           [](const auto& s) { return s.compactionCount > 0; });
    if (longAndDeep == 0 || anyCompaction) return {};
    return {finding(Severity::high, {},
                    "You have " + std::to_string(longAndDeep) +
                        " long session(s) that pushed deep into the context window, and not one "
                        "compaction anywhere in your history.",
                    0)};
  }

  // Unlike the finding, the score looks at the session's own compactions.
  std::optional<int> scoreSession(const SessionSummary& session,
                                  const CoachContext& context) const override {
    if (!isLongAndDeep(session, context.config)) return std::nullopt;
    return session.compactionCount > 0 ? kCompactedScore : kNeverCompactedScore;
  }
};

}  // namespace

const CoachRule& neverCompactsRule() {
  static const NeverCompactsRule rule;
  return rule;
}

}  // namespace tallywise
