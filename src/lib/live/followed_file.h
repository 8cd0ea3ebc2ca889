// One transcript the live tracker follows: how much of it has been read, and its events so far.
#pragma once

#include <cstdint>

#include "open_transcript.h"
#include "records.h"
#include "result.h"
#include "transcript_pieces.h"
#include "turns.h"

namespace tallywise {

// Which file a name led to: a transcript rewritten by a rename is another file under the same
// name.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

struct FollowedFile {
  FileIdentity identity;
  LineCarry carry;
  ParsedTranscript parsed;  // the complete lines read so far
  CallLedger calls;         // how the calls among parsed's events count
  // The file's modification time when it was last seen holding exactly what was read, or 0.
  std::int64_t modifiedNs = 0;
};

// Takes in what `file` holds beyond what `followed` has read, parsing complete lines only.
// `followed` starts afresh from the file's first byte when `file` is another file than the one
// read before (replaced by a rename), shorter than what was read (truncated), no longer holds
// the last bytes read just before the offset, or was modified without growing (rewritten in
// place), so its events never mix an old file's lines with a new one's. Yields whether it started afresh. Fails with the read's
// error text, `followed` then emptied, so the next read starts afresh. Any thread.
Result<bool> followAppends(FollowedFile& followed, const OpenFile& file);

}  // namespace tallywise
