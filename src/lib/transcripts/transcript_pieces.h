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

// How far a piece grows to hold one line. Claude Code's longest lines (a tool result carrying
// an image or a whole file) run to a few MB; a file with no line feed for longer (a sparse
// file of zeros, say) is refused instead of being held whole in memory.
inline constexpr std::size_t kMaxLineBytes = std::size_t{64} << 20;

// The failure of a file with a line longer than kMaxLineBytes.
inline constexpr char kLineTooLong[] = "a line longer than 64 MiB";

// Hands `file` (opened by openTranscript) to `piece`, from its start to its current end, as
// consecutive runs of complete lines: each piece but the last ends just after a line feed, and
// the last holds whatever follows the final line feed. Each piece is decoded as decodeUtf8Lossy
// decodes (no maximal ill-formed subpart can span a line feed, so the pieces joined equal
// read_from's content from offset 0). One buffer of about `pieceBytes` serves the whole file;
// it grows only for a single line longer than it, up to kMaxLineBytes. Yields the number of
// bytes read, or kLineTooLong, or the OS error description alone (as read_from words it).
// Any thread.
Result<std::uint64_t> readTranscriptPieces(const OpenFile& file, const std::function<void(std::string_view)>& piece,
                                           std::size_t pieceBytes = kTranscriptPieceBytes);

}  // namespace tallywise
