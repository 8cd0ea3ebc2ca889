#include "history_mode.h"

#include <algorithm>
#include <optional>

#include "coach_rule.h"
#include "coaching_json.h"
#include "collect_findings.h"
#include "daily_usage.h"
#include "list_transcripts.h"
#include "model_catalog.h"
#include "record_json.h"
#include "scoring.h"
#include "sdk_session.h"
#include "session_summary.h"
#include "transcript_file.h"
#include "transcript_parser.h"
#include "week_usage.h"

namespace tallywise {

namespace {

void writeScore(JsonWriter& w, std::optional<int> score) {
  if (score) {
    w.value(*score);
  } else {
    w.null();
  }
}

}  // namespace

bool readHistory(const std::string& root, std::vector<SessionSummary>& sessions,
                 std::string& error) {
  const ModelList models = builtInCatalog();
  const CoachConfig config{};
  for (const TranscriptInfo& entry : listTranscripts(root)) {
    TranscriptFile file;
    if (!readTranscriptFile(entry.path, file, error)) return false;
    // The listing's size and time, not the read's, as the scan keeps them.
    sessions.push_back(summarizeTranscript(entry, parseTranscript(file.content), models, config));
  }
  std::stable_sort(
      sessions.begin(), sessions.end(),
      [](const SessionSummary& a, const SessionSummary& b) { return a.startTs < b.startTs; });
  std::erase_if(sessions, isSdkSession);
  return true;
}

std::string historyJson(std::span<const SessionSummary> sessions, std::int64_t now) {
  const CoachContext context{sessions, CoachConfig{}};
  const WeekTotals totals = weekTotals(sessions, now);

  JsonWriter w;
  w.beginObject();
  w.key("sessions");
  w.beginArray();
  for (const SessionSummary& session : sessions) writeJson(w, session);
  w.endArray();
  writeMember(w, "findings", collectFindings(context));
  w.key("hygiene");
  writeScore(w, hygieneScore(context, now));
  w.key("scores");
  w.beginArray();
  for (const SessionSummary& session : sessions) {
    const std::optional<int> score = sessionScore(session, context);
    w.beginObject();
    writeMember(w, "path", session.path);
    w.key("score");
    writeScore(w, score);
    writeMember(w, "grade", gradeText(score));
    w.endObject();
  }
  w.endArray();
  writeMember(w, "weekTotals", totals);
  writeMember(w, "weekChange", weekChangeText(totals));
  writeMember(w, "daily", dailyUsageSeries(usagePoints(sessions), now));
  w.endObject();
  return w.take();
}

}  // namespace tallywise
