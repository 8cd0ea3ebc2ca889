#include "live_mode.h"

#include <algorithm>

#include "live_path.h"
#include "model_catalog.h"
#include "sdk_session.h"
#include "session_summary.h"
#include "transcript_file.h"
#include "transcript_parser.h"
#include "turns.h"

namespace tallywise {

bool readLiveSession(const std::string& path, std::int64_t now, LiveSession& session,
                     std::string& error) {
  TranscriptFile file;
  if (!readTranscriptFile(path, file, error)) return false;
  const ParsedTranscript parsed = parseTranscript(file.content);

  session.path = path;
  session.project = projectFromPath(path);
  session.turns = assembleTurns(parsed.events);
  // The tracker stamps a summary with the moment it was built, not the file's time.
  const TranscriptInfo entry{path, session.project, sessionIdFromPath(path), file.info.size,
                             static_cast<std::uint64_t>(std::max<std::int64_t>(0, now))};
  session.summary = summarizeSession(entry, parsed, session.turns, builtInCatalog(), CoachConfig{});
  session.isSubagent = isSubagentPath(path) || isSdkSession(session.summary);
  session.lastActivityTs = 0;
  for (const TranscriptEvent& event : parsed.events) {
    session.lastActivityTs = std::max(session.lastActivityTs, event.ts);
  }
  return true;
}

}  // namespace tallywise
