// The per-transcript record that every rule and view reads.
#pragma once

#include <vector>

#include "records.h"

namespace tallywise {

// Builds the summary of one transcript from its listing entry, its parse result (only
// skipped, total and entrypoint are read), its turns, the model list in use and the coaching
// thresholds. Each turn is priced at its own main-thread model, its subagent work included; a
// turn without one gets the fallback row and costs nothing. Pure; linear in the turns.
[[nodiscard]] SessionSummary summarizeSession(const TranscriptInfo& info,
                                              const ParsedTranscript& parsed,
                                              const std::vector<Turn>& turns,
                                              const ModelList& models,
                                              const CoachConfig& config);

// The same, assembling the turns from the parse result's events first.
[[nodiscard]] SessionSummary summarizeTranscript(const TranscriptInfo& info,
                                                 const ParsedTranscript& parsed,
                                                 const ModelList& models,
                                                 const CoachConfig& config);

}  // namespace tallywise
