#include "history_report.h"

#include <algorithm>
#include <utility>

#include "collect_findings.h"
#include "scoring.h"
#include "sdk_session.h"

namespace tallywise {

HistoryReport historyReport(std::vector<SessionSummary> summaries, const CoachConfig& config,
                            std::int64_t now) {
  std::stable_sort(
      summaries.begin(), summaries.end(),
      [](const SessionSummary& a, const SessionSummary& b) { return a.startTs < b.startTs; });
  std::erase_if(summaries, isSdkSession);

  HistoryReport report;
  report.sessions = std::move(summaries);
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
