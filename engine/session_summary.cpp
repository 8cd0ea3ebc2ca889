#include "session_summary.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "call_log.h"
#include "model_catalog.h"
#include "transcript_path.h"
#include "turns.h"
#include "usage.h"

namespace tallywise {

namespace {

// Nearest whole number, exact halves toward positive infinity (JavaScript's Math.round).
double roundHalfUp(double x) {
  const double down = std::floor(x);
  return x - down >= 0.5 ? down + 1 : down;
}

// Each counted call at the row of its own model, main thread and subagents alike, into
// estCostUsd, and the models of those calls into callModels. A session's calls use a handful of
// models, so each id is matched once.
void priceCalls(const std::vector<TranscriptEvent>& events, const std::vector<std::size_t>& calls,
                const ModelList& models, SessionSummary& s) {
  std::vector<std::pair<std::string_view, ModelPrice>> rows;
  double cost = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (calls[i] == kNotCounted) continue;
    const TranscriptEvent& call = events[calls[i]];
    auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.first == call.model; });
    if (row == rows.end()) row = rows.insert(rows.end(), {call.model, matchModel(call.model, models)});
    cost += callCost(call.usage, row->second);
  }
  s.estCostUsd = cost;
  for (const auto& [model, row] : rows) s.callModels.emplace_back(model);
}

// The window a session is measured against: that of the model that appeared last for the first
// time among its turns, not that of the last turn's model, widened to hold its peak.
double sessionWindow(const SessionSummary& s, const ModelList& models) {
  const std::string_view windowModel = s.models.empty() ? std::string_view() : std::string_view(s.models.back());
  return effectiveContextWindow(matchModel(windowModel, models).contextWindow, s.peakContextTokens);
}

SessionSummary summarize(const TranscriptInfo& info, const ParsedTranscript& parsed,
                         const std::vector<Turn>& turns, const std::vector<std::size_t>& calls,
                         const ModelList& models, const CoachConfig& config) {
  SessionSummary s;
  s.sessionId = info.sessionId;
  s.cwd = parsed.cwd;
  s.project = info.project;
  s.path = info.path;
  s.entrypoint = parsed.entrypoint;
  s.turnCount = static_cast<std::int64_t>(turns.size());
  s.skipped = parsed.skipped;
  s.totalLines = parsed.total;
  s.fileSize = info.size;
  s.mtimeMs = info.mtimeMs;

  TokenUsage mainUsage;
  TokenUsage sidechainUsage;
  for (const Turn& t : turns) {
    mainUsage = addUsage(mainUsage, t.usage);
    sidechainUsage = addUsage(sidechainUsage, t.sidechainUsage);
    if (!t.model.empty() && std::find(s.models.begin(), s.models.end(), t.model) == s.models.end()) {
      s.models.push_back(t.model);
    }
    s.peakContextTokens = std::max(s.peakContextTokens, t.contextTokens);
    if (t.compactedBefore) ++s.compactionCount;
    if (t.gapBeforeMs > config.coldCacheGapMs && t.usage.cacheWrite >= config.coldCacheMinRewriteTokens) {
      ++s.coldGapCount;
      s.coldGapRewriteTokens += t.usage.cacheWrite;
    }
    if (t.promptLength >= config.megaPasteChars) {
      ++s.megaPasteCount;
      s.megaPasteTotalChars += t.promptLength;
    }
  }
  priceCalls(parsed.events, calls, models, s);
  s.callLog = encodeCallLog(parsed.events, calls, s.callModels);
  s.parentSessionId = subagentParent(info.path, parsed.sessionId);
  s.contextWindow = sessionWindow(s, models);

  const double threshold = config.marathonContextPct * s.contextWindow;
  double excess = 0;
  for (const Turn& t : turns) {
    if (t.contextTokens > threshold) {
      ++s.turnsOverThreshold;
      excess += t.contextTokens - threshold;
    }
  }
  s.excessContextTokens = roundHalfUp(excess);

  s.usage = addUsage(mainUsage, sidechainUsage);
  s.totalTokens = tokenTotal(s.usage);
  s.sidechainTokens = tokenTotal(sidechainUsage);
  s.cacheHitRatio = cacheHitRatio(s.usage);

  if (!turns.empty()) {
    s.startTs = turns.front().startTs;
    s.endTs = turns.back().endTs;
    s.firstTurnCacheWrite = turns.front().usage.cacheWrite;
  }
  s.durationMs = std::max<std::int64_t>(0, s.endTs - s.startTs);
  return s;
}

}  // namespace

SessionSummary summarizeSession(const TranscriptInfo& info, const ParsedTranscript& parsed,
                                const std::vector<Turn>& turns, const ModelList& models,
                                const CoachConfig& config) {
  return summarize(info, parsed, turns, callUsage(parsed.events), models, config);
}

SessionSummary summarizeSession(const TranscriptInfo& info, const ParsedTranscript& parsed,
                                const std::vector<Turn>& turns, const std::vector<std::size_t>& calls,
                                const ModelList& models, const CoachConfig& config) {
  return summarize(info, parsed, turns, calls, models, config);
}

std::optional<SessionSummary> repricedSummary(const SessionSummary& summary, const ModelList& models) {
  if (summary.callModels.size() > 1) return std::nullopt;
  if (sessionWindow(summary, models) != summary.contextWindow) return std::nullopt;
  SessionSummary repriced = summary;
  if (summary.callModels.empty()) return repriced;  // no call, no cost
  const ModelPrice row = matchModel(summary.callModels.front(), models);
  // The peak context is the main thread's: a subagent's prompt may have passed the threshold.
  if (row.longContext && (summary.sidechainTokens != 0 || summary.peakContextTokens > row.longContext->thresholdTokens)) {
    return std::nullopt;
  }
  repriced.estCostUsd = usageCost(summary.usage, row);
  return repriced;
}

SessionSummary summarizeTranscript(const TranscriptInfo& info, const ParsedTranscript& parsed,
                                   const ModelList& models, const CoachConfig& config) {
  const std::vector<std::size_t> calls = callUsage(parsed.events);
  return summarize(info, parsed, assembleTurns(parsed.events, calls), calls, models, config);
}

}  // namespace tallywise
