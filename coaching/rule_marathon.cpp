// R2: turns run with a nearly full context re-send all of it on every reply.
#include <algorithm>

#include "number_text.h"
#include "rule_base.h"
#include "rules.h"

namespace tallywise {

namespace {

// A session counts as mostly deep when more than half of its turns went over the threshold.
constexpr double kHighSharePct = 50;
// Each percent of deep turns costs 1.5 points, so two thirds of the session or more scores 0.
constexpr double kScorePenaltyPerShare = 1.5;

constexpr RuleTexts kTexts{
    "R2",
    "Marathon session",
    "Deep-context turns re-send everything on every reply. Even at cache-read prices the excess "
    "adds up, and answer quality drops as the context bloats.",
    "Run /compact when you finish a sub-task, or /clear + a fresh session when you switch topics. "
    "One task per session is the cheapest habit there is.",
    "Once your context is more than ~70% full, every single reply drags all of it along \u2014 you "
    "pay to re-send a small city of tokens per turn. Use /compact at natural checkpoints, or "
    "finish the task and start the next one in a fresh session.",
};

}  // namespace

bool marathonReports(const SessionSummary& session, const CoachConfig& config) {
  return session.turnCount >= config.marathonMinTurns && session.turnsOverThreshold > 0;
}

namespace {

class MarathonRule final : public PerSessionRule {
 public:
  MarathonRule() : PerSessionRule(kTexts) {}

  std::optional<int> scoreSession(const SessionSummary& session,
                                  const CoachContext& context) const override {
    if (session.turnCount < context.config.marathonMinTurns) return std::nullopt;
    const double share =
        static_cast<double>(session.turnsOverThreshold) / static_cast<double>(session.turnCount);
    return static_cast<int>(std::max(0.0, roundHalfUp(100 * (1 - kScorePenaltyPerShare * share))));
  }

 protected:
  std::optional<Finding> judge(const SessionSummary& session,
                               const CoachConfig& config) const override {
    if (!marathonReports(session, config)) return std::nullopt;
    const double sharePct = roundHalfUp(static_cast<double>(session.turnsOverThreshold) /
                                        static_cast<double>(session.turnCount) * 100);
    return finding(
        sharePct > kHighSharePct ? Severity::high : Severity::warn, {session.path},
        "In session " + sessionLabel(session) + ", " + std::to_string(session.turnsOverThreshold) +
            " of " + std::to_string(session.turnCount) + " turns ran with the context more than " +
            plainWhole(config.marathonContextPct * 100) + "% full (" + plainWhole(sharePct) +
            "% of the session).",
        session.excessContextTokens);
  }
};

}  // namespace

const CoachRule& marathonRule() {
  static const MarathonRule rule;
  return rule;
}

}  // namespace tallywise
