#include "turns.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <unordered_map>

#include "usage.h"

namespace tallywise {

namespace {

bool isCountedAssistant(const TranscriptEvent& e) {
  return e.kind == EventKind::assistant && e.model != kSyntheticModel;
}

// callUsage's pass over the events past source.size(), with the first copy of each message id
// so far in `firstCopy`: keyed by views into the events where they stay put for the pass, by
// copies where they may move between passes.
template <class FirstCopies>
void countCalls(const std::vector<TranscriptEvent>& events, std::vector<std::size_t>& source, FirstCopies& firstCopy) {
  std::size_t i = source.size();
  source.resize(events.size(), kNotCounted);
  for (; i < events.size(); ++i) {
    const TranscriptEvent& e = events[i];
    if (!isCountedAssistant(e)) continue;
    if (e.messageId.empty()) {
      source[i] = i;
      continue;
    }
    const std::string_view id = e.messageId;
    const auto found = firstCopy.find(id);
    if (found == firstCopy.end()) {
      firstCopy.emplace(id, i);
      source[i] = i;
    } else {
      std::size_t& chosen = source[found->second];
      if (e.usage.output >= events[chosen].usage.output) chosen = i;
    }
  }
}

}  // namespace

std::vector<std::size_t> callUsage(const std::vector<TranscriptEvent>& events) {
  std::vector<std::size_t> source;
  std::unordered_map<std::string_view, std::size_t> firstCopy;
  countCalls(events, source, firstCopy);
  return source;
}

void CallLedger::extend(const std::vector<TranscriptEvent>& events) { countCalls(events, source_, firstCopy_); }

std::vector<Turn> assembleTurns(const std::vector<TranscriptEvent>& events) {
  return assembleTurns(events, callUsage(events));
}

std::vector<Turn> assembleTurns(const std::vector<TranscriptEvent>& events,
                                const std::vector<std::size_t>& source) {
  std::vector<Turn> turns;
  bool open = false;
  bool compactionPending = false;
  Turn turn;

  auto openTurn = [&](std::int64_t ts, std::int64_t promptLength) {
    if (open) turns.push_back(turn);
    turn = Turn{};
    turn.startTs = ts;
    turn.endTs = ts;
    turn.promptLength = promptLength;
    turn.compactedBefore = compactionPending;
    compactionPending = false;
    open = true;
  };

  for (std::size_t i = 0; i < events.size(); ++i) {
    const TranscriptEvent& e = events[i];
    if (e.kind == EventKind::compaction) {
      compactionPending = true;
      continue;
    }
    if (e.kind == EventKind::user && e.isPrompt && !e.sidechain) {
      openTurn(e.ts, e.textLength);
      continue;
    }
    if (!open) openTurn(e.ts, 0);
    turn.endTs = std::max(turn.endTs, e.ts);
    if (source[i] == kNotCounted) continue;
    const TokenUsage& usage = events[source[i]].usage;
    if (e.sidechain) {
      turn.sidechainUsage = addUsage(turn.sidechainUsage, usage);
    } else {
      turn.usage = addUsage(turn.usage, usage);
      turn.model = e.model;
      turn.contextTokens = std::max(turn.contextTokens, promptTokens(usage));
    }
  }
  if (open) turns.push_back(turn);

  for (std::size_t k = 1; k < turns.size(); ++k) {
    turns[k].gapBeforeMs = std::max<std::int64_t>(0, turns[k].startTs - turns[k - 1].endTs);
  }
  return turns;
}

}  // namespace tallywise
