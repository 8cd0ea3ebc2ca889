// Folding a transcript's events into turns: one main-thread prompt and everything up to the
// next one.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "records.h"

namespace tallywise {

// Claude Code's own placeholder replies (an interruption, an API error) carry this model id.
// They count like a tool result: they extend the open turn and add nothing else.
inline constexpr std::string_view kSyntheticModel = "<synthetic>";

// The index callUsage gives an event that counts no usage.
inline constexpr std::size_t kNotCounted = static_cast<std::size_t>(-1);

// The API calls of an event list as they count. Claude Code writes one API response as one
// line per content block, each repeating the message id and usage. Assistant events sharing a
// non-empty messageId are therefore one call: it counts once, where its first copy stands,
// with the copy reporting the most output tokens (the later one on ties). For each event: the
// index of the event whose usage and model it counts with, or kNotCounted (every other copy,
// every synthetic reply, every event that is not an assistant call). Linear in the events.
[[nodiscard]] std::vector<std::size_t> callUsage(const std::vector<TranscriptEvent>& events);

// The turns of an event list in transcript order; the events are not changed. Linear in the
// number of events. Each call counts as callUsage says; the other copies of a call only extend
// their turn like a tool result. Because the merge happens here, it holds however the text was
// cut into pieces.
[[nodiscard]] std::vector<Turn> assembleTurns(const std::vector<TranscriptEvent>& events);

// The same, with callUsage(events) already at hand.
[[nodiscard]] std::vector<Turn> assembleTurns(const std::vector<TranscriptEvent>& events,
                                              const std::vector<std::size_t>& calls);

}  // namespace tallywise
