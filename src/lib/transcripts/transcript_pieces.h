// Reading a transcript in pieces of complete lines, for analysis where the file lies: the whole
// file, or only what was appended since the last read of a file being followed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "open_transcript.h"
#include "result.h"

namespace tallywise {

// Large enough that the per-read overhead vanishes against the parse, small enough to stay in a
// core's L2 cache between the read's copy, the UTF-8 check and the parse: with pieces of 8 MiB
// each of the three passes went out to memory and the whole read ran at two thirds the speed.
inline constexpr std::size_t kTranscriptPieceBytes = 512 * 1024;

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

// How many of the last bytes read a LineCarry keeps to tell a file rewritten in place.
inline constexpr std::size_t kCarryEdgeBytes = 64;

// Where the reading of a growing transcript stopped, so the next read takes only what was
// appended since.
struct LineCarry {
  std::uint64_t offset = 0;  // bytes read so far, the incomplete line's included
  std::string partial;       // the bytes after the last line feed read: a line not yet complete
  std::string edge;          // the last bytes before `offset`, up to kCarryEdgeBytes of them

  friend bool operator==(const LineCarry&, const LineCarry&) = default;
};

// Hands `piece` what `file` holds past carry.offset, the carried partial line first, as
// readTranscriptPieces does, except that the bytes after the last line feed are never handed
// out: they stay undecoded in carry.partial until a later read completes their line, so a
// character split between two writes is decoded whole. Updates `carry`; yields the bytes read.
// Fails as readTranscriptPieces does; `carry` is then unspecified. Any thread.
Result<std::uint64_t> readAppendedLines(const OpenFile& file, LineCarry& carry,
                                        const std::function<void(std::string_view)>& piece,
                                        std::size_t pieceBytes = kTranscriptPieceBytes);

}  // namespace tallywise
