// Folding a transcript's events into turns: one main-thread prompt and everything up to the
// next one.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "records.h"

namespace tallywise {

// Claude Code's own placeholder replies (an interruption, an API error) carry this model id.
// They count like a tool result: they extend the open turn and add nothing else.
inline constexpr std::string_view kSyntheticModel = "<synthetic>";

// The index callUsage gives an event that counts no usage.
inline constexpr std::size_t kNotCounted = static_cast<std::size_t>(-1);

// The API calls of an event list as they count. Claude Code writes one API response as one
// line per content block, each repeating the message id and usage. Assistant events sharing a
// non-empty messageId are therefore one call: it counts once, where its first copy stands,
// with the copy reporting the most output tokens (the later one on ties). For each event: the
// index of the event whose usage and model it counts with, or kNotCounted (every other copy,
// every synthetic reply, every event that is not an assistant call). Linear in the events.
[[nodiscard]] std::vector<std::size_t> callUsage(const std::vector<TranscriptEvent>& events);

// callUsage kept as a transcript grows: after extend(events), sources() is callUsage(events),
// each call to extend taking in only the events appended since the one before, so following a
// long session costs each new event one lookup instead of the whole list.
class CallLedger {
 public:
  // Takes in events[sources().size()...]; the earlier events must be those taken in before.
  void extend(const std::vector<TranscriptEvent>& events);
  [[nodiscard]] const std::vector<std::size_t>& sources() const { return source_; }

 private:
  struct IdHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view id) const { return std::hash<std::string_view>{}(id); }
  };
  std::vector<std::size_t> source_;
  // The index of each message id's first copy. The ids are copies: the events may move.
  std::unordered_map<std::string, std::size_t, IdHash, std::equal_to<>> firstCopy_;
};

// The turns of an event list in transcript order; the events are not changed. Linear in the
// number of events. Each call counts as callUsage says; the other copies of a call only extend
// their turn like a tool result. Because the merge happens here, it holds however the text was
// cut into pieces.
[[nodiscard]] std::vector<Turn> assembleTurns(const std::vector<TranscriptEvent>& events);

// The same, with callUsage(events) already at hand.
[[nodiscard]] std::vector<Turn> assembleTurns(const std::vector<TranscriptEvent>& events,
                                              const std::vector<std::size_t>& calls);

}  // namespace tallywise
