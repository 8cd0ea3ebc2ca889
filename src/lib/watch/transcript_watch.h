// The change watcher behind `start_watch`: which changes below the projects root are
// transcript changes, and what the page is told of each.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "result.h"
#include "tree_watch.h"

namespace tallywise {

// A change of one transcript.
struct TranscriptChange {
  std::string path;        // root + kPathSeparator + the path below, as the file system spells it
  std::uint64_t size = 0;  // bytes, when the change was handled (not when it happened)
};

struct TranscriptWatchListener {
  std::function<void(TranscriptChange)> changed;
  // A transcript passed on before is gone (deleted, moved away, its folder with it): its path,
  // as `changed` gave it. Optional.
  std::function<void(const std::string& path)> removed = {};
};

// Watches every folder below `root` (a session's subagents folder included) and hands
// `changed` each change to a file whose extension is exactly "jsonl" and that still exists,
// with its size from one status query. Files are never opened. A change the system reports is
// passed on as it comes: no debouncing, no coalescing, so one append may be passed on more than
// once. A change that may have gone unreported (a new folder, lost notifications, a folder
// that could not be watched) is passed on only when the file differs from when it was last
// seen, or, for a file not seen before, when it was modified after the watch started, so a
// look over a whole tree does not announce every old transcript. What is kept of a file ends
// with it, so memory follows the files that exist, not all that ever did. The listener runs on
// the watch's thread. Fails as TreeWatch::open does; same thread contract.
Result<std::unique_ptr<TreeWatch>> watchTranscripts(const std::string& root, TranscriptWatchListener listener);

}  // namespace tallywise
