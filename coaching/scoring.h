// Session scores, grade letters and the recency-weighted hygiene score of a history.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "coach_rule.h"
#include "session_figures.h"

namespace tallywise {

// A rule's opinion of a session.
struct RuleOpinion {
  const CoachRule* rule = nullptr;
  int score = 100;
};

// The score each rule with an opinion gives the session, in rule order.
[[nodiscard]] std::vector<RuleOpinion> ruleOpinions(const SessionSummary& session, const CoachContext& context,
                                                   RuleList rules = ruleRegistry());

// The mean of the opinions' scores, rounded (halves up); nullopt without any.
[[nodiscard]] std::optional<int> meanScore(std::span<const RuleOpinion> opinions);

// The mean of the rules' scores for the session (meanScore of ruleOpinions); nullopt when no
// rule has an opinion. With the registry it is never nullopt.
[[nodiscard]] std::optional<int> sessionScore(const SessionSummary& session,
                                              const CoachContext& context,
                                              RuleList rules = ruleRegistry());

// "A" (90 and above), "B" (80), "C" (70), "D" (60) or "F".
[[nodiscard]] std::string_view gradeLetter(int score);

// What the views show for a score: its letter, or "—" (an em dash) when there is none.
[[nodiscard]] std::string_view gradeText(std::optional<int> score);

// The mean of the sessions' scores, each weighted by 0.5 ^ (age / half-life) where age is how
// long ago the session ended (at least 0), rounded; sessions without a score are left out;
// nullopt when no weight is left (an empty history, or only sessions without turns, whose
// endTs 0 weighs nothing). now is ms since the Unix epoch. Linear in the sessions.
[[nodiscard]] std::optional<int> hygieneScore(std::span<const SessionFigures> sessions,
                                              const CoachConfig& config, std::int64_t now);

// The same over the context's sessions, each scored by sessionScore with the rules. Linear in
// the sessions times the rules.
[[nodiscard]] std::optional<int> hygieneScore(const CoachContext& context, std::int64_t now,
                                              RuleList rules = ruleRegistry());

}  // namespace tallywise
