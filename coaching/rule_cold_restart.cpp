// R1: a new session started in a project shortly after the previous one ended re-writes the
// whole prompt cache on its first turn.
#include <algorithm>
#include <map>
#include <string>

#include "number_text.h"
#include "rule_base.h"
#include "rules.h"

namespace tallywise {

namespace {

constexpr double kMsPerMinute = 60'000;

constexpr RuleTexts kTexts{
    "R1",
    "Cache-cold restart",
    "A fresh session starts with a cold cache \u2014 everything the old session had cached gets "
    "re-written at 1.25\u20132x the normal input price.",
    "Resume instead of restarting: in the VS Code Claude Code panel, click the session history "
    "(clock icon) and pick the last session in this project \u2014 the warm cache is reused for "
    "free. If the panel is closed, reopen it from the sidebar.",
    "Starting a fresh session in the same project minutes after closing one throws away the "
    "prompt cache. The new session re-reads and re-caches all that context at full write price. "
    "Resume instead: open the Claude Code panel in VS Code and pick the previous session from the "
    "session history (the clock icon), so the warm cache is reused.",
};

class ColdRestartRule final : public UnscoredRule {
 public:
  ColdRestartRule() : UnscoredRule(kTexts) {}

  std::vector<Finding> evaluate(const CoachContext& context) const override {
    // Projects in order of first appearance; each holds its sessions in list order.
    std::vector<std::vector<const SessionSummary*>> groups;
    std::map<std::string, std::size_t> groupOf;
    for (const SessionSummary& session : context.sessions) {
      const auto [it, added] = groupOf.try_emplace(session.project, groups.size());
      if (added) groups.emplace_back();
      groups[it->second].push_back(&session);
    }

    std::vector<Finding> findings;
    for (auto& group : groups) {
      // Stable: sessions with equal start times keep list order when paired.
      std::stable_sort(group.begin(), group.end(),
                       [](const auto* a, const auto* b) { return a->startTs < b->startTs; });
      for (std::size_t i = 1; i < group.size(); ++i) {
        const SessionSummary& previous = *group[i - 1];
        const SessionSummary& current = *group[i];
        const std::int64_t gap = current.startTs - previous.endTs;
        // A negative gap means the sessions overlapped: nothing was closed, so nothing cooled.
        if (gap < 0 || gap > context.config.coldRestartWindowMs ||
            current.firstTurnCacheWrite < context.config.coldRestartMinRewriteTokens) {
          continue;
        }
        findings.push_back(finding(Severity::warn, {current.path},
                                   "You started a new session in \"" + current.project +
                                       "\" only " + plainWhole(gap / kMsPerMinute) +
                                       " min after the previous one, and it paid " +
                                       groupedWhole(current.firstTurnCacheWrite) +
                                       " tokens of cache writes on its very first turn.",
                                   current.firstTurnCacheWrite));
      }
    }
    return findings;
  }
};

}  // namespace

const CoachRule& coldRestartRule() {
  static const ColdRestartRule rule;
  return rule;
}

}  // namespace tallywise
