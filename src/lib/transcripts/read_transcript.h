// The reading behind `read_from`.
#pragma once

#include <cstdint>
#include <string>

#include "open_transcript.h"
#include "result.h"

namespace tallywise {

// The most read_from returns in one call: far above any transcript Claude Code writes, far
// below what would strain memory once decoded and carried to the page. A larger file (a sparse
// 100 GB one, say) is refused rather than allocated.
inline constexpr std::uint64_t kReadLimitBytes = std::uint64_t{1} << 30;

// The failure of a read of more than kReadLimitBytes.
inline constexpr char kReadTooLarge[] = "too large to read at once: more than 1 GiB from the offset";

// The result of reading a transcript from an offset.
struct ReadChunk {
  std::string content;         // the bytes read, decoded by decodeUtf8Lossy
  std::uint64_t nextOffset = 0;  // the requested offset plus the bytes read (replaced ones too)
};

// Everything in `file` (opened by openTranscript) from byte `offset` to its current end, read
// in one pass into one buffer sized from the file's length; an offset at or past the end
// gives "". The chunk may end inside a line or a character when the file is being written.
// Fails with kReadTooLarge when more than kReadLimitBytes lie past the offset (measured before
// reading, or reached while the file grows), else with the OS error description alone when
// positioning or reading fails. Any thread.
Result<ReadChunk> readTranscriptFrom(const OpenFile& file, std::uint64_t offset);

}  // namespace tallywise
