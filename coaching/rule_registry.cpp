/*
 * Builds the array of rule pointers once; static storage keeps it alive after the function
 * returns.
 */
#include "coach_rule.h"
#include "rules.h"

namespace tallywise {

RuleList ruleRegistry() {
  static const CoachRule* const rules[] = {
      &coldRestartRule(),     &marathonRule(),    &megaPasteRule(),  &neverCompactsRule(),
      &coldCacheIdlingRule(), &kitchenSinkRule(), &noSubagentRule(),
  };
  return rules;
}

}  // namespace tallywise
