// Claude Code transcripts (JSON Lines) into classified events. Pure: no I/O, no state kept
// between calls, never fails; a line it cannot use only counts in `skipped`. No message text is
// kept: of what a user wrote only its length in UTF-16 code units survives.
//
// Lines are split at every line feed and trimmed as JavaScript's String.prototype.trim does;
// a line's verdict (valid JSON or not) is JSON.parse's. Linear in the text; long strings are
// skipped in bulk.
#pragma once

#include <string_view>

#include "records.h"

namespace tallywise {

// The events of text (a whole file or any run of complete lines), with the line counts and the
// first entrypoint.
[[nodiscard]] ParsedTranscript parseTranscript(std::string_view text);

// Parses text and merges it into `into` as a file read piece by piece is merged: events
// appended in order, `skipped` and `total` added, the first entrypoint kept. Parsing the pieces
// of a text cut at line feeds this way gives exactly parseTranscript of the whole text.
void parseTranscriptInto(std::string_view text, ParsedTranscript& into);

}  // namespace tallywise
