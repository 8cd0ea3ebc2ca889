// One followed live session as the Live Coach receives it, and how the live tracker builds it
// from a transcript.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "records.h"

namespace tallywise {

struct LiveSession {
  std::string path;
  std::string project;
  bool isSubagent = false;  // in a "subagents" folder, or started through an SDK
  std::vector<Turn> turns;
  SessionSummary summary;
  std::int64_t lastActivityTs = 0;  // the newest event's own time in the transcript

  friend bool operator==(const LiveSession&, const LiveSession&) = default;
};

// The transcript at path, parsed so far, as the tracker publishes it after a change: project
// and session id read from the path; the turns of every event; the summary under models and
// config with `size` (bytes, as the change reported it) and now as its file size and time,
// since the tracker stamps a summary with the moment it was built; subagent by path or SDK
// entrypoint; lastActivityTs the newest event time (0 without timestamps). now is ms since
// the Unix epoch. Linear in the events.
[[nodiscard]] LiveSession liveSession(const std::string& path, std::uint64_t size,
                                      const ParsedTranscript& parsed, const ModelList& models,
                                      const CoachConfig& config, std::int64_t now);

// The same, with callUsage(parsed.events) already at hand (a CallLedger's, as the tracker keeps
// one per followed file).
[[nodiscard]] LiveSession liveSession(const std::string& path, std::uint64_t size,
                                      const ParsedTranscript& parsed, const std::vector<std::size_t>& calls,
                                      const ModelList& models, const CoachConfig& config, std::int64_t now);

// The session as the live list carries it to the page: everything but the turns before the
// last, which the Live Coach never reads, and the call log, which grows with the session and
// would cross again with every line (the page asks for the logs when it wants them).
[[nodiscard]] LiveSession withLastTurnOnly(const LiveSession& session);

}  // namespace tallywise
