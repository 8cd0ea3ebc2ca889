// The reading behind `read_from`.
#pragma once

#include <cstdint>
#include <string>

#include "open_transcript.h"
#include "result.h"

namespace tallywise {

// The result of reading a transcript from an offset.
struct ReadChunk {
  std::string content;         // the bytes read, decoded by decodeUtf8Lossy
  std::uint64_t nextOffset = 0;  // the requested offset plus the bytes read (replaced ones too)
};

// Everything in `file` (opened by openTranscript) from byte `offset` to its current end, read
// in one pass into one buffer sized from the file's length; an offset at or past the end
// gives "". The chunk may end inside a line or a character when the file is being written.
// Fails with the OS error description alone when positioning or reading fails. Any thread.
Result<ReadChunk> readTranscriptFrom(const OpenFile& file, std::uint64_t offset);

}  // namespace tallywise
