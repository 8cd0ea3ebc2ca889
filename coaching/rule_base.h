// What the seven rules share: their fixed texts, the findings built from them, and the walk
// of the per-session rules.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "coach_rule.h"

namespace tallywise {

// The words a rule says whatever the numbers.
struct RuleTexts {
  std::string_view id;
  std::string_view name;
  std::string_view why;
  std::string_view fix;
  std::string_view learnSummary;
};

// Answers id, name and learnSummary from fixed texts, and builds findings that carry them.
class FixedTextRule : public CoachRule {
 public:
  explicit FixedTextRule(const RuleTexts& texts) : texts_(texts) {}

  [[nodiscard]] std::string_view id() const override { return texts_.id; }
  [[nodiscard]] std::string_view name() const override { return texts_.name; }
  [[nodiscard]] std::string_view learnSummary() const override { return texts_.learnSummary; }

 protected:
  [[nodiscard]] Finding finding(Severity severity, std::vector<std::string> sessionPaths,
                                std::string what, double wastedTokens) const;

 private:
  RuleTexts texts_;
};

// A rule that judges sessions only together (a restart pair, the whole history), so it has no
// opinion on any one session's score.
class UnscoredRule : public FixedTextRule {
 public:
  using FixedTextRule::FixedTextRule;

  [[nodiscard]] std::optional<int> scoreSession(const SessionSummary&,
                                                const CoachContext&) const final {
    return std::nullopt;
  }
};

// A rule that judges each session on its own: its findings follow the order of the sessions.
class PerSessionRule : public FixedTextRule {
 public:
  using FixedTextRule::FixedTextRule;

  [[nodiscard]] std::vector<Finding> evaluate(const CoachContext& context) const final;

 protected:
  // The finding for one session, or nullopt when the session does not show the pattern.
  [[nodiscard]] virtual std::optional<Finding> judge(const SessionSummary& session,
                                                     const CoachConfig& config) const = 0;
};

// "{id8} ({project})": the first 8 characters of the session id (UTF-16 code units, as the
// page counts them, never cutting a character apart) and the project, unchanged.
[[nodiscard]] std::string sessionLabel(const SessionSummary& session);

}  // namespace tallywise
