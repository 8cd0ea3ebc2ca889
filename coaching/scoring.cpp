/*
 * Turns the rules' scores into a session score, a grade letter and one score for a whole history.
 * A rule may abstain, so a session's mean covers just the rules that answered. The history's mean
 * then weights each session score by age. The context overload of hygieneScore reduces each
 * session to its figures and hands them to the other overload, so both share one formula.
 */
#include "scoring.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "number_text.h"

namespace tallywise {

namespace {

constexpr double kMsPerDay = 24.0 * 60 * 60 * 1000;

struct GradeStep {
  int minScore;
  std::string_view letter;
};
// Highest first, because gradeLetter returns the first step reached: 85 misses 90 and stops at
// "B".
constexpr GradeStep kGrades[] = {{90, "A"}, {80, "B"}, {70, "C"}, {60, "D"}};

}  // namespace

std::vector<RuleOpinion> ruleOpinions(const SessionSummary& session, const CoachContext& context, RuleList rules) {
  std::vector<RuleOpinion> opinions;
  for (const CoachRule* rule : rules) {
    if (const auto score = rule->scoreSession(session, context)) opinions.push_back({rule, *score});
  }
  return opinions;
}

std::optional<int> meanScore(std::span<const RuleOpinion> opinions) {
  if (opinions.empty()) return std::nullopt;
  int sum = 0;
  for (const RuleOpinion& opinion : opinions) sum += opinion.score;
  return static_cast<int>(roundHalfUp(static_cast<double>(sum) / static_cast<double>(opinions.size())));
}

std::optional<int> sessionScore(const SessionSummary& session, const CoachContext& context, RuleList rules) {
  const std::vector<RuleOpinion> opinions = ruleOpinions(session, context, rules);
  return meanScore(opinions);
}

std::string_view gradeLetter(int score) {
  for (const GradeStep& step : kGrades) {
    if (score >= step.minScore) return step.letter;
  }
  return "F";
}

std::string_view gradeText(std::optional<int> score) {
  return score ? gradeLetter(*score) : "\u2014";
}

std::optional<int> hygieneScore(std::span<const SessionFigures> sessions,
                                const CoachConfig& config, std::int64_t now) {
  const double halfLifeMs = config.recencyHalfLifeDays * kMsPerDay;
  double weightedSum = 0;
  double weightTotal = 0;
  for (const SessionFigures& session : sessions) {
    if (!session.score) continue;
    // An end time later than now counts as age 0, so with a positive half-life no weight exceeds
    // 1. With a half-life of 7 days, a session that ended 14 days ago weighs 0.25.
    const double ageMs = static_cast<double>(std::max<std::int64_t>(0, now - session.endTs));
    // Never cut off: very old sessions fade until the weight underflows to 0.
    const double weight = std::pow(0.5, ageMs / halfLifeMs);
    weightedSum += *session.score * weight;
    weightTotal += weight;
  }
  // Reached when no session has a score or each weight has underflowed; the division below would
  // be 0 / 0.
  if (weightTotal == 0) return std::nullopt;
  return static_cast<int>(roundHalfUp(weightedSum / weightTotal));
}

std::optional<int> hygieneScore(const CoachContext& context, std::int64_t now, RuleList rules) {
  std::vector<SessionFigures> figures;
  figures.reserve(context.sessions.size());
  for (const SessionSummary& session : context.sessions) {
    figures.push_back(sessionFigures(session, sessionScore(session, context, rules)));
  }
  return hygieneScore(figures, context.config, now);
}

}  // namespace tallywise
