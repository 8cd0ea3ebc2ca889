// The operating system's change notifications over a folder tree, behind a small seam: the
// transcript watcher above it knows nothing of inotify.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "result.h"

namespace tallywise {

// How often folders that could not be watched are tried and looked over again: about as often
// as the Live Coach's clock ticks, so a change there shows within a tick or two, while a tree
// of thousands of files is stat'ed at most once a second.
inline constexpr std::chrono::milliseconds kUnwatchedRetry{1000};

// What a tree watch reports. Both run on the watch's own thread, one call at a time.
struct TreeWatchListener {
  // The system reported that the file at `path` was written, closed after writing, created,
  // moved in or had its attributes changed. `path` is the root joined with kPathSeparator and
  // the path below it, as the file system spells it (on Linux bytes, not necessarily UTF-8).
  // Reads of a file are not reported, and deletions and moves out only to `removed`.
  std::function<void(const std::string& path)> changed;
  // The file at `path` may have changed without a report: it lies in a folder that appeared
  // after the start (it may have been written before its folder was watched), notifications
  // were lost (the system's queue overflowed), or its folder could not be watched and is
  // being looked over again.
  std::function<void(const std::string& path)> mayHaveChanged;
  // The file or folder at `path` was deleted or moved away (`folder` tells which); for a folder,
  // what lay below it went with it.
  std::function<void(const std::string& path, bool folder)> removed;
};

class TreeWatch {
 public:
  // Watches `root` and every folder below it, each with its own watch, then reports on its own
  // thread until destroyed. Folders created later are watched as they appear. Links are
  // followed for the root and the folders directly in it (as the transcript listing does) and
  // not deeper, so a link cannot pull a large foreign tree in; a folder reached twice is
  // watched once. A folder that cannot be watched because a system limit is reached (the
  // per-user watch count, fs.inotify.max_user_watches) is looked over again every
  // kUnwatchedRetry until it can be. A root that does not exist yet is waited for (its nearest
  // existing ancestor is watched for the folders on the way) and watched as soon as it appears,
  // every file in it then handed to mayHaveChanged. Fails with the system's description when
  // the root (or, while it is missing, its nearest ancestor) cannot be watched: not a folder,
  // unreadable. Sets up on the calling thread, which
  // may take a while for a large tree: any thread, not the main one.
  static Result<std::unique_ptr<TreeWatch>> open(const std::string& root, TreeWatchListener listener);
  // Stops the watch; no listener call is running or follows once this returns. Any thread but
  // the watch's own.
  ~TreeWatch();
  TreeWatch(const TreeWatch&) = delete;
  TreeWatch& operator=(const TreeWatch&) = delete;

  struct Impl;

 private:
  explicit TreeWatch(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace tallywise
