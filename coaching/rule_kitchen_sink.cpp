// R6: one session carrying many unrelated tasks pays for all of them on every turn.
#include "number_text.h"
#include "rule_base.h"
#include "rules.h"

namespace tallywise {

namespace {

// A double, so that the hours keep their fraction: 5,400,000 ms is reported as 1.5.
constexpr double kMsPerHour = 3'600'000;
constexpr int kKitchenSinkScore = 40;
constexpr int kFocusedScore = 100;

constexpr RuleTexts kTexts{
    "R6",
    "Kitchen-sink session",
    "Every turn pays for the entire accumulated context, including tasks you finished hours ago. "
    "Focus also degrades: the model juggles all of it at once.",
    "Start a new session per task (it costs nothing \u2014 the project files re-cache quickly). "
    "Use /clear when you pivot topics mid-session.",
    "One session that spans your whole day \u2014 bug fix, then a report, then some emails \u2014 "
    "carries every earlier topic as expensive dead weight, and the mixed context makes answers "
    "worse. Unrelated task, new session. Every time.",
};

// Both limits are inclusive and both must be met: a long session with few turns does not count,
// nor does a short one with many. Score and finding share this test, so under the same config the
// sessions that score 40 are exactly those reported.
bool isKitchenSink(const SessionSummary& session, const CoachConfig& config) {
  return session.durationMs >= config.kitchenSinkMinDurationMs &&
         session.turnCount >= config.kitchenSinkMinTurns;
}

class KitchenSinkRule final : public PerSessionRule {
 public:
  KitchenSinkRule() : PerSessionRule(kTexts) {}

  std::optional<int> scoreSession(const SessionSummary& session,
                                  const CoachContext& context) const override {
    // There is no nullopt case: even a session with very few turns gets the full 100, and nothing
    // lies between the two scores.
    return isKitchenSink(session, context.config) ? kKitchenSinkScore : kFocusedScore;
  }

 protected:
  std::optional<Finding> judge(const SessionSummary& session,
                               const CoachConfig& config) const override {
    if (!isKitchenSink(session, config)) return std::nullopt;
    // The finding is made even when the Marathon rule reports the session too; only its waste
    // drops to 0. With one turn over the threshold and enough turns for that rule, the tokens are
    // counted there, otherwise here.
    return finding(Severity::warn, {session.path},
                   "Session " + sessionLabel(session) + " ran " +
                       oneDecimal(static_cast<double>(session.durationMs) / kMsPerHour) +
                       " hours across " + std::to_string(session.turnCount) +
                       " turns \u2014 almost certainly several unrelated tasks in one context.",
                   // The excess context is one waste: where the Marathon rule reports it, it
                   // is not counted here a second time.
                   marathonReports(session, config) ? 0 : session.excessContextTokens);
  }
};

}  // namespace

// One shared instance, created on first use and never replaced.
const CoachRule& kitchenSinkRule() {
  static const KitchenSinkRule rule;
  return rule;
}

}  // namespace tallywise
