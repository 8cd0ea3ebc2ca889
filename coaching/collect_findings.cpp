#include "collect_findings.h"

#include <algorithm>

namespace tallywise {

std::vector<Finding> collectFindings(const CoachContext& context, RuleList rules) {
  std::vector<Finding> findings;
  for (const CoachRule* rule : rules) {
    std::vector<Finding> found = rule->evaluate(context);
    findings.insert(findings.end(), std::make_move_iterator(found.begin()),
                    std::make_move_iterator(found.end()));
  }
  std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
    return a.wastedTokens > b.wastedTokens;
  });
  return findings;
}

}  // namespace tallywise
