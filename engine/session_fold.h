// A session's subagent transcripts folded into it. Claude Code writes each subagent's work to
// its own transcript (session_summary.h names its session in parentSessionId); the history
// counts that work in the session that started it.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "records.h"

namespace tallywise {

// One session of the history, as indices into a list of per-transcript summaries.
struct SessionFiles {
  std::size_t own = 0;                 // the session's own transcript
  std::vector<std::size_t> subagents;  // its subagents' transcripts, in list order

  friend bool operator==(const SessionFiles&, const SessionFiles&) = default;
};

// Groups per-transcript summaries into sessions. A subagent's transcript joins the session
// whose own transcript lies in the same project with the session id it names; one whose session
// is not in the list stands as a session of its own, as does every other transcript. Sessions
// come in the order of their own summaries. Linear in the summaries (hashing).
[[nodiscard]] std::vector<SessionFiles> groupSessions(std::span<const SessionSummary> summaries);

// The summary of one session: its own transcript's, with the usage, tokens and cost of each of
// its subagents' transcripts added as side-conversation work (usage, totalTokens,
// sidechainTokens, estCostUsd, and cacheHitRatio over the sum). What the main thread alone
// decides (turns, times, models, context, gaps, pastes, lines, file) stays its own.
[[nodiscard]] SessionSummary foldSession(std::span<const SessionSummary> summaries,
                                         const SessionFiles& session);

}  // namespace tallywise
