// A transcript's call log: each API call it counts, with a usable time, packed into the text
// its summary keeps (base64 of varints), so that the usage windows can be cut again from the
// summaries a store holds without reading a transcript.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records.h"

namespace tallywise {

// One call as the log holds it.
struct LoggedCall {
  std::int64_t ts = 0;           // ms since the Unix epoch, never 0
  std::uint64_t messageKey = 0;  // messageKey of its message id; 0: no id, never merged
  std::uint32_t model = 0;       // index into the summary's callModels
  TokenUsage usage;

  friend bool operator==(const LoggedCall&, const LoggedCall&) = default;
};

// A 64-bit digest of a message id that is never 0 (FNV-1a), standing for the id where copies of
// one call are matched across transcripts.
[[nodiscard]] std::uint64_t messageKey(std::string_view messageId);

// The log of the calls callUsage counts in `events` (`calls` is callUsage(events)): each at its
// first copy's time and id, with the usage and model of the copy it counts with; a call without
// a usable time is left out. `callModels` names every model of those calls.
[[nodiscard]] std::string encodeCallLog(const std::vector<TranscriptEvent>& events,
                                        const std::vector<std::size_t>& calls,
                                        const std::vector<std::string>& callModels);

// The log of `calls`, in their order (each `model` an index into the summary's models).
[[nodiscard]] std::string encodeLoggedCalls(const std::vector<LoggedCall>& calls);

// Reads call logs, keeping its buffer from one log to the next: a history holds thousands.
class CallLogDecoder {
 public:
  // Appends the calls of `log` to `calls`, in order; false, with `calls` partly appended, for
  // text encodeCallLog cannot have made with `modelCount` models.
  [[nodiscard]] bool decode(std::string_view log, std::size_t modelCount, std::vector<LoggedCall>& calls);

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace tallywise
