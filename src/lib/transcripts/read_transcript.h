// The reading behind `read_from`.
#pragma once

#include <cstdint>
#include <string>

#include "result.h"

namespace tallywise {

// The result of reading a transcript from an offset.
struct ReadChunk {
  std::string content;         // the bytes read, decoded by decodeUtf8Lossy
  std::uint64_t nextOffset = 0;  // the requested offset plus the bytes read (replaced ones too)
};

// Everything in the file at `path` from byte `offset` to its current end, read in one pass
// into one buffer sized from the file's length; an offset at or past the end gives "". The
// chunk may end inside a line or a character when the file is being written. No path guard:
// resolve the path first (resolveTranscriptPath) where the caller must be confined.
// Fails with the OS error description alone when opening, positioning or reading fails (a
// folder fails on reading). The file is never written and is closed before returning.
// Any thread.
Result<ReadChunk> readTranscriptFrom(const std::string& path, std::uint64_t offset);

}  // namespace tallywise
