// Reading a whole transcript in pieces of complete lines, for analysis where the file lies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "open_transcript.h"
#include "result.h"

namespace tallywise {

// Large enough that the per-read overhead vanishes against the parse, small enough that every
// core can hold one beside its events.
inline constexpr std::size_t kTranscriptPieceBytes = 8 * 1024 * 1024;

// Hands `file` (opened by openTranscript) to `piece`, from its start to its current end, as
// consecutive runs of complete lines: each piece but the last ends just after a line feed, and
// the last holds whatever follows the final line feed. Each piece is decoded as decodeUtf8Lossy
// decodes (no maximal ill-formed subpart can span a line feed, so the pieces joined equal
// read_from's content from offset 0). One buffer of about `pieceBytes` serves the whole file;
// it grows only for a single line longer than it. Yields the number of bytes read, or the OS
// error description alone (as read_from words it). Any thread.
Result<std::uint64_t> readTranscriptPieces(const OpenFile& file, const std::function<void(std::string_view)>& piece,
                                           std::size_t pieceBytes = kTranscriptPieceBytes);

}  // namespace tallywise
