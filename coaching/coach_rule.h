// The coaching rules: one interface, seven rules in a fixed order.
//
//   CoachContext context{sessions, CoachConfig{}};
//   for (const CoachRule* rule : ruleRegistry()) rule->evaluate(context);
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "finding.h"
#include "records.h"

namespace tallywise {

// The input of every rule operation. `sessions` is borrowed: it must outlive the context.
struct CoachContext {
  std::span<const SessionSummary>
      sessions;  // the history in ascending startTs, or one live session
  CoachConfig config;
};

class CoachRule {
 public:
  virtual ~CoachRule() = default;

  [[nodiscard]] virtual std::string_view id() const = 0;  // "R1" to "R7"
  [[nodiscard]] virtual std::string_view name() const = 0;
  [[nodiscard]] virtual std::string_view learnSummary() const = 0;

  // The rule's findings over context.sessions, in the rule's own order. Pure: no state, no clock.
  [[nodiscard]] virtual std::vector<Finding> evaluate(const CoachContext& context) const = 0;

  // The rule's score (0 to 100) for one session, or nullopt when it has no opinion on it.
  [[nodiscard]] virtual std::optional<int> scoreSession(const SessionSummary& session,
                                                        const CoachContext& context) const = 0;
};

// A list of rules, borrowed; the operations that apply rules default to the registry.
using RuleList = std::span<const CoachRule* const>;

// R1 to R7, in that order. The rules are immutable and live for the whole program.
[[nodiscard]] RuleList ruleRegistry();

}  // namespace tallywise
