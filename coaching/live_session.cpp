#include "live_session.h"

#include <algorithm>

#include "sdk_session.h"
#include "session_summary.h"
#include "transcript_path.h"
#include "turns.h"

namespace tallywise {

LiveSession liveSession(const std::string& path, std::uint64_t size, const ParsedTranscript& parsed,
                        const ModelList& models, const CoachConfig& config, std::int64_t now) {
  return liveSession(path, size, parsed, callUsage(parsed.events), models, config, now);
}

LiveSession liveSession(const std::string& path, std::uint64_t size, const ParsedTranscript& parsed,
                        const std::vector<std::size_t>& calls, const ModelList& models, const CoachConfig& config,
                        std::int64_t now) {
  LiveSession session;
  session.path = path;
  session.project = projectFromPath(path);
  session.turns = assembleTurns(parsed.events, calls);
  const TranscriptInfo entry{path, session.project, sessionIdFromPath(path), size,
                             static_cast<std::uint64_t>(std::max<std::int64_t>(0, now))};
  session.summary = summarizeSession(entry, parsed, session.turns, calls, models, config);
  session.isSubagent = isSubagentPath(path) || isSdkSession(session.summary);
  for (const TranscriptEvent& event : parsed.events) {
    session.lastActivityTs = std::max(session.lastActivityTs, event.ts);
  }
  return session;
}

LiveSession withLastTurnOnly(const LiveSession& session) {
  LiveSession shown;
  shown.path = session.path;
  shown.project = session.project;
  shown.isSubagent = session.isSubagent;
  if (!session.turns.empty()) shown.turns.push_back(session.turns.back());
  shown.summary = session.summary;
  shown.summary.callLog.clear();
  shown.lastActivityTs = session.lastActivityTs;
  return shown;
}

}  // namespace tallywise
