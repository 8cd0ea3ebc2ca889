// Transcripts parsed before anyone asks for them: on a first launch the page has no store, so
// its first scan will ask for every listed file, and the host parses them on a spare core while
// WebKit starts instead of after the page has loaded.
#pragma once

#include <condition_variable>
#include <cstdint>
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
  // Parses `entries` under `root`, in their order, on one thread of its own, until they are
  // parsed, taken or past `maxBytes`. Any thread.
  static std::shared_ptr<ParseAhead> start(std::string root, std::vector<TranscriptInfo> entries,
                                           std::uint64_t maxBytes = kParseAheadMaxBytes);

  // The parse made ahead of `entry`'s file, listed with the same size and time, handed over
  // once; waits while that file is being parsed. Nothing when it was not (and will not be)
  // parsed ahead, or failed: the caller then parses it, and meets the failure itself. Any
  // thread.
  std::optional<ParsedTranscript> take(const TranscriptInfo& entry);

 private:
  enum class State : std::uint8_t { pending, parsing, parsed, gone };
  struct Slot {
    TranscriptInfo entry;
    State state = State::pending;
    std::optional<ParsedTranscript> parsed;
  };

  ParseAhead(std::string root, std::vector<TranscriptInfo> entries, std::uint64_t maxBytes);
  void run();

  const std::string root_;
  const std::uint64_t maxBytes_;
  std::mutex mutex_;
  std::condition_variable parsed_;
  std::vector<Slot> slots_;                               // guarded by mutex_
  std::unordered_map<std::string, std::size_t> byPath_;  // fixed after construction
};

}  // namespace tallywise
