#include "history_report.h"

#include <algorithm>
#include <utility>

#include "collect_findings.h"
#include "scoring.h"
#include "sdk_session.h"

namespace tallywise {

std::vector<SessionFiles> historyOrder(std::span<const SessionSummary> summaries) {
  std::vector<SessionFiles> order = groupSessions(summaries);
  std::erase_if(order, [summaries](const SessionFiles& s) { return isSdkSession(summaries[s.own]); });
  // A session without a time has no place among the dated ones: it goes last.
  const auto key = [summaries](const SessionFiles& s) {
    const SessionSummary& own = summaries[s.own];
    return std::pair(own.endTs == 0, own.startTs);
  };
  std::stable_sort(order.begin(), order.end(),
                   [&key](const SessionFiles& a, const SessionFiles& b) { return key(a) < key(b); });
  return order;
}

std::vector<SessionSummary> historySessions(std::vector<SessionSummary>& summaries,
                                            std::span<const SessionFiles> order) {
  std::vector<SessionSummary> sessions;
  sessions.reserve(order.size());
  for (const SessionFiles& s : order) {
    sessions.push_back(s.subagents.empty() ? std::move(summaries[s.own]) : foldSession(summaries, s));
  }
  return sessions;
}

HistoryFigures historyFigures(std::span<const SessionFigures> sessions, const CoachConfig& config,
                              std::int64_t now) {
  HistoryFigures figures;
  figures.hygiene = hygieneScore(sessions, config, now);
  figures.weekTotals = weekTotals(sessions, now);
  figures.weekChange = weekChangeText(figures.weekTotals);
  figures.daily = dailyUsageSeries(usagePoints(sessions), now);
  return figures;
}

HistoryReport historyReport(std::vector<SessionSummary> summaries, const CoachConfig& config,
                            std::int64_t now) {
  const std::vector<SessionFiles> order = historyOrder(summaries);
  return sessionsReport(historySessions(summaries, order), config, now);
}

HistoryReport sessionsReport(std::vector<SessionSummary> sessions, const CoachConfig& config,
                             std::int64_t now) {
  HistoryReport report;
  report.sessions = std::move(sessions);
  const CoachContext context{report.sessions, config};
  report.findings = collectFindings(context);
  report.scores.reserve(report.sessions.size());
  std::vector<SessionFigures> sessionsFigures;
  sessionsFigures.reserve(report.sessions.size());
  for (const SessionSummary& session : report.sessions) {
    const std::vector<RuleOpinion> opinions = ruleOpinions(session, context);
    const std::optional<int> score = meanScore(opinions);
    SessionScore& scored = report.scores.emplace_back(SessionScore{session.path, score, std::string(gradeText(score)), {}});
    for (const RuleOpinion& opinion : opinions) {
      if (opinion.score < 100) {
        scored.lowered.push_back({std::string(opinion.rule->id()), std::string(opinion.rule->name()), opinion.score});
      }
    }
    sessionsFigures.push_back(sessionFigures(session, score));
  }
  HistoryFigures figures = historyFigures(sessionsFigures, config, now);
  report.hygiene = figures.hygiene;
  report.weekTotals = figures.weekTotals;
  report.weekChange = std::move(figures.weekChange);
  report.daily = std::move(figures.daily);
  return report;
}

}  // namespace tallywise
