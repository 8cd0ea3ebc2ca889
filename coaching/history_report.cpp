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

HistoryReport historyReport(std::vector<SessionSummary> summaries, const CoachConfig& config,
                            std::int64_t now) {
  HistoryReport report;
  const std::vector<std::size_t> order = historyOrder(summaries);
  report.sessions.reserve(order.size());
  for (const std::size_t i : order) report.sessions.push_back(std::move(summaries[i]));
  const CoachContext context{report.sessions, config};
  report.findings = collectFindings(context);
  report.hygiene = hygieneScore(context, now);
  report.scores.reserve(report.sessions.size());
  for (const SessionSummary& session : report.sessions) {
    const std::optional<int> score = sessionScore(session, context);
    report.scores.push_back({session.path, score, std::string(gradeText(score))});
  }
  report.weekTotals = weekTotals(report.sessions, now);
  report.weekChange = weekChangeText(report.weekTotals);
  report.daily = dailyUsageSeries(usagePoints(report.sessions), now);
  return report;
}

}  // namespace tallywise
