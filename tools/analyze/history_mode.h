// `tallywise-analyze history --now MS ROOT`: the history of a projects root as the app frame
// holds it, with everything the coaching computes over it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "records.h"

namespace tallywise {

// Walks root as list_transcripts does, summarises every transcript with the built-in catalog
// and the fixed thresholds, orders the summaries by start time (stable) and drops SDK sessions.
// False with a one-line reason in `error` when a listed file cannot be read: like the scan,
// the history fails as a whole.
[[nodiscard]] bool readHistory(const std::string& root, std::vector<SessionSummary>& sessions,
                               std::string& error);

// {"sessions","findings","hygiene","scores","weekTotals","weekChange","daily"} for sessions
// (in the order given) at now, in ms since the Unix epoch; local dates follow TZ.
[[nodiscard]] std::string historyJson(std::span<const SessionSummary> sessions, std::int64_t now);

}  // namespace tallywise
