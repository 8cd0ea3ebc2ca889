// All findings of a list of rules over one context, most wasteful first.
#pragma once

#include <vector>

#include "coach_rule.h"

namespace tallywise {

// Evaluates each rule in list order, concatenates the findings and sorts them by wastedTokens,
// largest first. The sort is stable: equal waste keeps rule order, then each rule's own order.
[[nodiscard]] std::vector<Finding> collectFindings(const CoachContext& context,
                                                   RuleList rules = ruleRegistry());

}  // namespace tallywise
