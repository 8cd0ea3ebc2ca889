// Plain records shared by the engine, the coaching rules, the host, the tools and the wasm
// bindings.
//
// Units: times are milliseconds since the Unix epoch (0 stands for a missing time); token
// counters and prices are doubles (prices in US dollars per million tokens); prompt lengths
// are UTF-16 code units; file sizes are bytes. Field order matches the order in which the
// records are written as JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tallywise {

// The six token counters of one assistant call, or of any sum of calls. Counters are taken
// from the transcript unchanged; cacheWrite5m + cacheWrite1h is normally cacheWrite, but
// nothing derives one from another.
struct TokenUsage {
  double input = 0;
  double output = 0;
  double cacheRead = 0;
  double cacheWrite = 0;
  double cacheWrite5m = 0;
  double cacheWrite1h = 0;

  friend bool operator==(const TokenUsage&, const TokenUsage&) = default;
};

enum class EventKind : std::uint8_t { assistant, user, compaction };

// One classified transcript line. Only the members of its kind are meaningful:
// assistant: ts, model, sidechain, usage (and messageId, used to merge the lines of one call);
// user: ts, textLength, isPrompt, sidechain; compaction: ts.
struct TranscriptEvent {
  EventKind kind = EventKind::user;
  std::int64_t ts = 0;
  std::string model;
  bool sidechain = false;
  TokenUsage usage;
  std::int64_t textLength = 0;
  bool isPrompt = false;
  std::string messageId;

  friend bool operator==(const TranscriptEvent&, const TranscriptEvent&) = default;
};

struct ParsedTranscript {
  std::vector<TranscriptEvent> events;
  std::int64_t skipped = 0;
  std::int64_t total = 0;
  std::optional<std::string> entrypoint;
  // The first text value of a line's sessionId: in an older subagent transcript
  // (<project>/agent-*.jsonl), the session it belongs to.
  std::optional<std::string> sessionId;
  // The first text value of a line's cwd: the folder Claude Code worked in.
  std::optional<std::string> cwd;

  friend bool operator==(const ParsedTranscript&, const ParsedTranscript&) = default;
};

// One user prompt and everything up to the next prompt.
struct Turn {
  std::int64_t startTs = 0;
  std::int64_t endTs = 0;
  std::int64_t promptLength = 0;
  std::string model;
  double contextTokens = 0;
  TokenUsage usage;
  TokenUsage sidechainUsage;
  std::int64_t gapBeforeMs = 0;
  bool compactedBefore = false;

  friend bool operator==(const Turn&, const Turn&) = default;
};

// The rates a model bills a whole call at once its prompt (input + cacheRead + cacheWrite) is
// over thresholdTokens.
struct LongContextRates {
  double thresholdTokens = 0;
  double inputPerMTok = 0;
  double outputPerMTok = 0;
  double cacheWrite5mPerMTok = 0;
  double cacheWrite1hPerMTok = 0;
  double cacheReadPerMTok = 0;

  friend bool operator==(const LongContextRates&, const LongContextRates&) = default;
};

// One row of a model list; in a list the first row whose match occurs in the id wins.
struct ModelPrice {
  std::string match;
  std::string name;
  double contextWindow = 0;
  double inputPerMTok = 0;
  double outputPerMTok = 0;
  double cacheWrite5mPerMTok = 0;
  double cacheWrite1hPerMTok = 0;
  double cacheReadPerMTok = 0;
  std::optional<LongContextRates> longContext = std::nullopt;  // for models whose long prompts cost more

  friend bool operator==(const ModelPrice&, const ModelPrice&) = default;
};

using ModelList = std::vector<ModelPrice>;

// A listed transcript, as the host's listing gives it.
struct TranscriptInfo {
  std::string path;
  std::string project;
  std::string sessionId;
  std::uint64_t size = 0;
  std::uint64_t mtimeMs = 0;

  friend bool operator==(const TranscriptInfo&, const TranscriptInfo&) = default;
};

// The fixed coaching thresholds. Member order is part of the analysis key.
struct CoachConfig {
  double megaPasteChars = 15'000;             // UTF-16 units of one prompt
  double marathonContextPct = 0.7;            // fraction of the context window
  double marathonMinTurns = 8;                // turns
  double coldRestartWindowMs = 1'800'000;     // 30 minutes
  double coldRestartMinRewriteTokens = 20'000;
  double coldCacheGapMs = 300'000;            // 5 minutes: the prompt cache lifetime
  double coldCacheMinRewriteTokens = 20'000;
  double kitchenSinkMinDurationMs = 14'400'000;  // 4 hours
  double kitchenSinkMinTurns = 40;
  double subagentReviewMinTokens = 2'000'000;
  double longSessionMinTurns = 15;
  double recencyHalfLifeDays = 14;

  friend bool operator==(const CoachConfig&, const CoachConfig&) = default;
};

// The per-transcript record every rule and view reads. A subagent's transcript names the
// session it belongs to in parentSessionId; the history folds it into that session
// (session_fold.h).
struct SessionSummary {
  std::string sessionId;
  std::string project;
  std::string path;
  std::optional<std::string> entrypoint;
  std::optional<std::string> cwd;  // the folder Claude Code worked in, when the lines name it
  std::int64_t startTs = 0;
  std::int64_t endTs = 0;
  std::int64_t durationMs = 0;
  std::int64_t turnCount = 0;
  std::vector<std::string> models;
  // The models of every call counted, subagents' included, each once in order of first
  // appearance: `models` names each turn's last, which may leave some out.
  std::vector<std::string> callModels;
  TokenUsage usage;
  double totalTokens = 0;
  double sidechainTokens = 0;
  double peakContextTokens = 0;
  double contextWindow = 0;
  double cacheHitRatio = 1;
  double estCostUsd = 0;
  std::int64_t compactionCount = 0;
  std::int64_t coldGapCount = 0;
  double coldGapRewriteTokens = 0;
  std::int64_t megaPasteCount = 0;
  std::int64_t megaPasteTotalChars = 0;
  std::int64_t turnsOverThreshold = 0;
  double excessContextTokens = 0;
  double firstTurnCacheWrite = 0;
  std::int64_t skipped = 0;
  std::int64_t totalLines = 0;
  std::uint64_t fileSize = 0;
  std::uint64_t mtimeMs = 0;
  std::optional<std::string> parentSessionId;  // null for a session's own transcript
  // Its own calls (not a folded subagent's) as encodeCallLog packs them, for the usage windows.
  std::string callLog;

  friend bool operator==(const SessionSummary&, const SessionSummary&) = default;
};

}  // namespace tallywise
