#include "transcript_watch.h"

#include <chrono>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "file_stamp.h"
#include "projects_root.h"
#include "transcript_path.h"

namespace tallywise {
namespace {

// File times come from the kernel's coarse clock, which may lag the clock read at the start by
// a tick: a file written just before the start counts as written after it rather than the
// other way round (a needless change costs the page one read; a missed one loses a session).
constexpr std::chrono::nanoseconds kStartSlack = std::chrono::seconds(1);

bool isTranscriptPath(std::string_view path) {
  const std::size_t slash = path.rfind(kPathSeparator);
  return transcriptStem(slash == std::string_view::npos ? path : path.substr(slash + 1)).has_value();
}

// Lives on the watch's thread: both listener functions share it and never run at once.
struct TranscriptFilter {
  TranscriptWatchListener listener;
  std::int64_t startedNs = 0;
  std::unordered_map<std::string, FileStamp> seen;  // by path, as last passed on or looked at

  void changed(const std::string& path, bool reported) {
    if (!isTranscriptPath(path)) return;
    const std::optional<FileStamp> stamp = stampFile(path);
    if (!stamp) return removed(path, false);  // deleted, moved away again, or out of reach
    auto [last, added] = seen.try_emplace(path, *stamp);
    if (!reported) {
      if (!added && last->second == *stamp) return;
      if (added && stamp->modifiedNs < startedNs) return;
    }
    last->second = *stamp;
    listener.changed(TranscriptChange{path, stamp->size});
  }

  void removed(const std::string& path, bool folder) {
    if (!folder) {
      if (seen.erase(path) > 0 && listener.removed) listener.removed(path);
      return;
    }
    std::erase_if(seen, [&](const auto& entry) {
      const std::string& known = entry.first;
      if (!known.starts_with(path) || known.size() <= path.size() || known[path.size()] != kPathSeparator) return false;
      if (listener.removed) listener.removed(known);
      return true;
    });
  }
};

}  // namespace

Result<std::unique_ptr<TreeWatch>> watchTranscripts(const std::string& root, TranscriptWatchListener listener) {
  auto filter = std::make_shared<TranscriptFilter>();
  filter->listener = std::move(listener);
  const auto started = std::chrono::system_clock::now() - kStartSlack;
  filter->startedNs = std::chrono::duration_cast<std::chrono::nanoseconds>(started.time_since_epoch()).count();
  return TreeWatch::open(root, {
                                   .changed = [filter](const std::string& path) { filter->changed(path, true); },
                                   .mayHaveChanged = [filter](const std::string& path) { filter->changed(path, false); },
                                   .removed = [filter](const std::string& path, bool folder) { filter->removed(path, folder); },
                               });
}

}  // namespace tallywise
