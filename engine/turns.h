// Folding a transcript's events into turns: one main-thread prompt and everything up to the
// next one.
#pragma once

#include <vector>

#include "records.h"

namespace tallywise {

// Claude Code's own placeholder replies (an interruption, an API error) carry this model id.
// They count like a tool result: they extend the open turn and add nothing else.
inline constexpr std::string_view kSyntheticModel = "<synthetic>";

// The turns of an event list in transcript order; the events are not changed. Linear in the
// number of events.
//
// Claude Code writes one API response as one line per content block, each repeating the
// message id and usage. Assistant events sharing a non-empty messageId are therefore one call:
// it counts once, where its first copy stands, with the usage of the copy reporting the most
// output tokens (the later one on ties); the other copies only extend their turn like a tool
// result. Because the merge happens here, it holds however the text was cut into pieces.
[[nodiscard]] std::vector<Turn> assembleTurns(const std::vector<TranscriptEvent>& events);

}  // namespace tallywise
