#include "transcript_watch.h"

#include <chrono>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "file_stamp.h"
#include "transcript_path.h"
#include "utf8.h"

namespace tallywise {
namespace {

// File times come from the kernel's coarse clock, which may lag the clock read at the start by
// a tick: a file written just before the start counts as written after it rather than the
// other way round (a needless change costs the page one read; a missed one loses a session).
constexpr std::chrono::nanoseconds kStartSlack = std::chrono::seconds(1);

bool isTranscriptPath(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return transcriptStem(slash == std::string_view::npos ? path : path.substr(slash + 1)).has_value();
}

// Lives on the watch's thread: both listener functions share it and never run at once.
struct TranscriptFilter {
  std::function<void(TranscriptChange)> onChange;
  std::int64_t startedNs = 0;
  std::unordered_map<std::string, FileStamp> seen;  // by path, as last passed on or looked at

  void changed(const std::string& path, bool reported) {
    if (!isTranscriptPath(path)) return;
    const std::optional<FileStamp> stamp = stampFile(path);
    if (!stamp) return;  // deleted, moved away again, or out of reach
    auto [last, added] = seen.try_emplace(path, *stamp);
    if (!reported) {
      if (!added && last->second == *stamp) return;
      if (added && stamp->modifiedNs < startedNs) return;
    }
    last->second = *stamp;
    onChange(TranscriptChange{decodeUtf8Lossy(path), stamp->size});
  }
};

}  // namespace

Result<std::unique_ptr<TreeWatch>> watchTranscripts(const std::string& root,
                                                    std::function<void(TranscriptChange)> onChange) {
  auto filter = std::make_shared<TranscriptFilter>();
  filter->onChange = std::move(onChange);
  const auto started = std::chrono::system_clock::now() - kStartSlack;
  filter->startedNs = std::chrono::duration_cast<std::chrono::nanoseconds>(started.time_since_epoch()).count();
  return TreeWatch::open(root, {
                                   .changed = [filter](const std::string& path) { filter->changed(path, true); },
                                   .mayHaveChanged = [filter](const std::string& path) { filter->changed(path, false); },
                               });
}

}  // namespace tallywise
