#include "history_report.h"

#include <algorithm>
#include <utility>

#include "collect_findings.h"
#include "scoring.h"
#include "sdk_session.h"

namespace tallywise {

std::vector<std::size_t> historyOrder(std::span<const SessionSummary> summaries) {
  std::vector<std::size_t> order;
  order.reserve(summaries.size());
  for (std::size_t i = 0; i < summaries.size(); ++i) {
    if (!isSdkSession(summaries[i])) order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(), [summaries](std::size_t a, std::size_t b) {
    return summaries[a].startTs < summaries[b].startTs;
  });
  return order;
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
  HistoryReport report;
  const std::vector<std::size_t> order = historyOrder(summaries);
  report.sessions.reserve(order.size());
  for (const std::size_t i : order) report.sessions.push_back(std::move(summaries[i]));
  const CoachContext context{report.sessions, config};
  report.findings = collectFindings(context);
  report.scores.reserve(report.sessions.size());
  std::vector<SessionFigures> sessionsFigures;
  sessionsFigures.reserve(report.sessions.size());
  for (const SessionSummary& session : report.sessions) {
    const std::optional<int> score = sessionScore(session, context);
    report.scores.push_back({session.path, score, std::string(gradeText(score))});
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
