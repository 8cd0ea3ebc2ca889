// R7: a large history without any subagent work means every search and bulk read landed in a
// main context.
#include "number_text.h"
#include "rule_base.h"
#include "rules.h"

namespace tallywise {

namespace {

constexpr double kTokensPerMillion = 1'000'000;

constexpr RuleTexts kTexts{
    "R7",
    "No subagent use",
    "Search results and bulk file reads done in the main conversation stay in your context for "
    "the rest of the session. A subagent does the digging and reports back only the answer.",
    "For \"find where X happens\" or \"read through these files\" work, say: \"use a subagent to "
    "search for \u2026\". Claude handles the rest.",
    "Big searches and bulk file reading can run in a subagent \u2014 a side conversation whose "
    "junk output never lands in your main context. If you never use them, your main session "
    "absorbs every tool dump. Ask Claude to \"use a subagent to search/explore\" for read-heavy "
    "work.",
};

class NoSubagentRule final : public UnscoredRule {
 public:
  NoSubagentRule() : UnscoredRule(kTexts) {}

  // One finding about the whole history, only once it is big enough to be worth a review.
  std::vector<Finding> evaluate(const CoachContext& context) const override {
    double total = 0;
    double side = 0;
    for (const SessionSummary& session : context.sessions) {
      total += session.totalTokens;
      side += session.sidechainTokens;
    }
    if (total < context.config.subagentReviewMinTokens || side != 0) return {};
    return {finding(Severity::info, {},
                    "Across " + std::to_string(context.sessions.size()) + " sessions and " +
                        oneDecimal(total / kTokensPerMillion) +
                        "M tokens, you have never used a subagent.",
                    0)};
  }
};

}  // namespace

const CoachRule& noSubagentRule() {
  static const NoSubagentRule rule;
  return rule;
}

}  // namespace tallywise
