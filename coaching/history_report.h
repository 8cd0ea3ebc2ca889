// The coached history: the scanned summaries as the app frame holds them, with everything the
// coaching computes over them, in one call. The page makes it once per recompute and the
// analyze tool prints it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "coach_rule.h"
#include "daily_usage.h"
#include "finding.h"
#include "records.h"
#include "session_fold.h"
#include "session_figures.h"
#include "week_usage.h"

namespace tallywise {

// One session's score and what the views show for it.
// A rule's score of one session, where it is below 100.
struct RuleScore {
  std::string ruleId;
  std::string ruleName;
  int score = 100;

  friend bool operator==(const RuleScore&, const RuleScore&) = default;
};

struct SessionScore {
  std::string path;
  std::optional<int> score;  // nullopt when no rule judges the session
  std::string grade;         // "A" to "F", or "—" without a score
  std::vector<RuleScore> lowered;  // the rules that scored it below 100, in rule order

  friend bool operator==(const SessionScore&, const SessionScore&) = default;
};

// The report's figures that depend on the clock; the rest of a report depends only on the
// summaries and the CoachConfig.
struct HistoryFigures {
  std::optional<int> hygiene;  // the recency-weighted score, nullopt when nothing weighs
  WeekTotals weekTotals;
  std::string weekChange;  // "▲ 20% vs last week", ... or "first week of data"
  DailyUsage daily;        // the last 30 local days

  friend bool operator==(const HistoryFigures&, const HistoryFigures&) = default;
};

struct HistoryReport {
  std::vector<SessionSummary> sessions;  // subagents folded in, by start, SDK sessions left out
  std::vector<Finding> findings;         // every rule over sessions, most wasteful first
  std::optional<int> hygiene;            // the recency-weighted score, nullopt when nothing weighs
  std::vector<SessionScore> scores;      // one per session, in session order
  WeekTotals weekTotals;
  std::string weekChange;  // "▲ 20% vs last week", ... or "first week of data"
  DailyUsage daily;        // the last 30 local days

  friend bool operator==(const HistoryReport&, const HistoryReport&) = default;
};

// Where a report's sessions come from: a scan's per-transcript summaries (in listing order)
// grouped into sessions (groupSessions), sorted by the start of their own transcript (stable,
// so equal starts keep listing order) with the sessions that have no time at all (endTs 0)
// after every other, SDK sessions left out. O(n log n).
[[nodiscard]] std::vector<SessionFiles> historyOrder(std::span<const SessionSummary> summaries);

// The report's sessions for historyOrder's groups: each one's own summary, moved out of
// `summaries`, or, where subagents' transcripts belong to it, a copy with theirs folded in
// (foldSession), which leaves the summaries of such a session in place.
[[nodiscard]] std::vector<SessionSummary> historySessions(std::vector<SessionSummary>& summaries,
                                                          std::span<const SessionFiles> order);

// The clock-dependent figures of a report's sessions (in report order, each with its score) at
// now, in ms since the Unix epoch: equal to the report's own, bit for bit, so a report kept
// from an earlier now can have its figures made again from four numbers per session. Local
// dates follow the local-calendar seam. Linear in the sessions.
[[nodiscard]] HistoryFigures historyFigures(std::span<const SessionFigures> sessions,
                                            const CoachConfig& config, std::int64_t now);

// The report of a scan's per-transcript summaries (in listing order) at now, in ms since the
// Unix epoch: the sessions in historyOrder, then the findings and scores over them, and their
// historyFigures. Linear in the sessions times the rules, plus the sort.
[[nodiscard]] HistoryReport historyReport(std::vector<SessionSummary> summaries,
                                          const CoachConfig& config, std::int64_t now);

// The same for sessions already ordered and folded (historyOrder, historySessions).
[[nodiscard]] HistoryReport sessionsReport(std::vector<SessionSummary> sessions,
                                           const CoachConfig& config, std::int64_t now);

}  // namespace tallywise
