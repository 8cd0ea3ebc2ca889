// Transcripts parsed before anyone asks for them: on a first launch the page has no store, so
// its first scan will ask for every listed file, and the host parses them while WebKit starts
// instead of after the page has loaded, on whatever core time WebKit's processes leave.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "records.h"
#include "result.h"

namespace tallywise {

// The file bytes a parse ahead covers at most before it stops: what it holds is held until the
// page asks, and a history larger than this is analysed as it asks anyway.
inline constexpr std::uint64_t kParseAheadMaxBytes = std::uint64_t{2} << 30;

class ParseAhead {
 public:
  // How a listed file under the root is parsed: nothing when it cannot be.
  using Parse = std::function<std::optional<ParsedTranscript>(const std::string& root, const TranscriptInfo& entry)>;

  // Parses `entries` under `root`, in their order, on one thread of its own that runs only on
  // idle cores, until they are parsed, taken or past `maxBytes`. `parse` reads the file from
  // disk unless given. Any thread.
  static std::shared_ptr<ParseAhead> start(std::string root, std::vector<TranscriptInfo> entries,
                                           std::uint64_t maxBytes = kParseAheadMaxBytes, Parse parse = nullptr);

  // The parse made ahead of `entry`'s file, listed with the same size and time, handed over
  // once. Nothing when it was not (and will not be) parsed ahead, or failed, or is still being
  // parsed: the caller then parses it, and meets any failure itself. Never waits: on a busy
  // machine the parse ahead may be kept off the cores for long. Any thread.
  std::optional<ParsedTranscript> take(const TranscriptInfo& entry);

 private:
  enum class State : std::uint8_t { pending, parsing, parsed, gone };
  struct Slot {
    TranscriptInfo entry;
    State state = State::pending;
    std::optional<ParsedTranscript> parsed;
  };

  ParseAhead(std::string root, std::vector<TranscriptInfo> entries, std::uint64_t maxBytes, Parse parse);
  void run();

  const std::string root_;
  const std::uint64_t maxBytes_;
  const Parse parse_;
  std::mutex mutex_;
  std::condition_variable taken_;                         // notified as slots are taken
  std::vector<Slot> slots_;                               // guarded by mutex_
  std::unordered_map<std::string, std::size_t> byPath_;  // fixed after construction
};

}  // namespace tallywise
