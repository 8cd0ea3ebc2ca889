// The per-transcript record that every rule and view reads.
#pragma once

#include <optional>
#include <vector>

#include "records.h"

namespace tallywise {

// The version of what summarizeTranscript makes of a transcript. Bump it whenever the same
// text, model list and thresholds give another summary, so that every summary a store kept from
// an older build is made again: it is part of the analysis key. 2: per-call prices, long-context
// rates, subagent transcripts named by their session, interruptions opening no turn. 4: the
// working folder (cwd). 5: the call log.
inline constexpr int kSummaryVersion = 5;

// Builds the summary of one transcript from its listing entry, its parse result, its turns
// (assembled from the parse result's events), the model list in use and the coaching
// thresholds. The cost is the sum over the counted calls of the events (callUsage), main
// thread and subagents alike, each at the row of its own model (callCost); a call of an
// unknown model gets the fallback row and costs nothing. A subagent's transcript names its
// session in parentSessionId (subagentParent). Pure; linear in the events.
[[nodiscard]] SessionSummary summarizeSession(const TranscriptInfo& info,
                                              const ParsedTranscript& parsed,
                                              const std::vector<Turn>& turns,
                                              const ModelList& models,
                                              const CoachConfig& config);

// The same, with callUsage(parsed.events) already at hand.
[[nodiscard]] SessionSummary summarizeSession(const TranscriptInfo& info,
                                              const ParsedTranscript& parsed,
                                              const std::vector<Turn>& turns,
                                              const std::vector<std::size_t>& calls,
                                              const ModelList& models,
                                              const CoachConfig& config);

// The summary an analysis of its transcript under `models` would make, from the summary alone,
// or nothing when the summary does not hold what that takes. It does when every call counted is
// of one model (callModels), none was over a long-context threshold of that model's new row
// (the peak context says so of the main thread's; a row with such rates takes no subagent
// work), and the new rows measure the session against the same window (so the turns past the
// marathon threshold stand). The cost is then the new row's price of the summed usage: the sum
// of the calls' prices, but for the last bits of the floating-point sums.
[[nodiscard]] std::optional<SessionSummary> repricedSummary(const SessionSummary& summary, const ModelList& models);

// The same, assembling the turns from the parse result's events first.
[[nodiscard]] SessionSummary summarizeTranscript(const TranscriptInfo& info,
                                                 const ParsedTranscript& parsed,
                                                 const ModelList& models,
                                                 const CoachConfig& config);

}  // namespace tallywise
