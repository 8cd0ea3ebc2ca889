// The engine's records as JSON: each record's members in record order, exactly as the page
// writes them with JSON.stringify (json_members.h writes and reads them from these lists).
#pragma once

#include <concepts>
#include <type_traits>

#include "json_members.h"
#include "records.h"

namespace tallywise {

template <class R, class Visit>
  requires std::same_as<std::remove_const_t<R>, TokenUsage>
void visitMembers(R& u, Visit&& visit) {
  visit("input", u.input);
  visit("output", u.output);
  visit("cacheRead", u.cacheRead);
  visit("cacheWrite", u.cacheWrite);
  visit("cacheWrite5m", u.cacheWrite5m);
  visit("cacheWrite1h", u.cacheWrite1h);
}

template <class R, class Visit>
  requires std::same_as<std::remove_const_t<R>, Turn>
void visitMembers(R& t, Visit&& visit) {
  visit("startTs", t.startTs);
  visit("endTs", t.endTs);
  visit("promptLength", t.promptLength);
  visit("model", t.model);
  visit("contextTokens", t.contextTokens);
  visit("usage", t.usage);
  visit("sidechainUsage", t.sidechainUsage);
  visit("gapBeforeMs", t.gapBeforeMs);
  visit("compactedBefore", t.compactedBefore);
}

template <class R, class Visit>
  requires std::same_as<std::remove_const_t<R>, LongContextRates>
void visitMembers(R& r, Visit&& visit) {
  visit("thresholdTokens", r.thresholdTokens);
  visit("inputPerMTok", r.inputPerMTok);
  visit("outputPerMTok", r.outputPerMTok);
  visit("cacheWrite5mPerMTok", r.cacheWrite5mPerMTok);
  visit("cacheWrite1hPerMTok", r.cacheWrite1hPerMTok);
  visit("cacheReadPerMTok", r.cacheReadPerMTok);
}

template <class R, class Visit>
  requires std::same_as<std::remove_const_t<R>, ModelPrice>
void visitMembers(R& m, Visit&& visit) {
  visit("match", m.match);
  visit("name", m.name);
  visit("contextWindow", m.contextWindow);
  visit("inputPerMTok", m.inputPerMTok);
  visit("outputPerMTok", m.outputPerMTok);
  visit("cacheWrite5mPerMTok", m.cacheWrite5mPerMTok);
  visit("cacheWrite1hPerMTok", m.cacheWrite1hPerMTok);
  visit("cacheReadPerMTok", m.cacheReadPerMTok);
  visit("longContext", m.longContext);
}

template <class R, class Visit>
  requires std::same_as<std::remove_const_t<R>, TranscriptInfo>
void visitMembers(R& i, Visit&& visit) {
  visit("path", i.path);
  visit("project", i.project);
  visit("sessionId", i.sessionId);
  visit("size", i.size);
  visit("mtimeMs", i.mtimeMs);
}

template <class R, class Visit>
  requires std::same_as<std::remove_const_t<R>, CoachConfig>
void visitMembers(R& c, Visit&& visit) {
  visit("megaPasteChars", c.megaPasteChars);
  visit("marathonContextPct", c.marathonContextPct);
  visit("marathonMinTurns", c.marathonMinTurns);
  visit("coldRestartWindowMs", c.coldRestartWindowMs);
  visit("coldRestartMinRewriteTokens", c.coldRestartMinRewriteTokens);
  visit("coldCacheGapMs", c.coldCacheGapMs);
  visit("coldCacheMinRewriteTokens", c.coldCacheMinRewriteTokens);
  visit("kitchenSinkMinDurationMs", c.kitchenSinkMinDurationMs);
  visit("kitchenSinkMinTurns", c.kitchenSinkMinTurns);
  visit("subagentReviewMinTokens", c.subagentReviewMinTokens);
  visit("longSessionMinTurns", c.longSessionMinTurns);
  visit("recencyHalfLifeDays", c.recencyHalfLifeDays);
}

template <class R, class Visit>
  requires std::same_as<std::remove_const_t<R>, SessionSummary>
void visitMembers(R& s, Visit&& visit) {
  visit("sessionId", s.sessionId);
  visit("project", s.project);
  visit("path", s.path);
  visit("entrypoint", s.entrypoint);
  visit("cwd", s.cwd);
  visit("startTs", s.startTs);
  visit("endTs", s.endTs);
  visit("durationMs", s.durationMs);
  visit("turnCount", s.turnCount);
  visit("models", s.models);
  visit("callModels", s.callModels);
  visit("usage", s.usage);
  visit("totalTokens", s.totalTokens);
  visit("sidechainTokens", s.sidechainTokens);
  visit("peakContextTokens", s.peakContextTokens);
  visit("contextWindow", s.contextWindow);
  visit("cacheHitRatio", s.cacheHitRatio);
  visit("estCostUsd", s.estCostUsd);
  visit("compactionCount", s.compactionCount);
  visit("coldGapCount", s.coldGapCount);
  visit("coldGapRewriteTokens", s.coldGapRewriteTokens);
  visit("megaPasteCount", s.megaPasteCount);
  visit("megaPasteTotalChars", s.megaPasteTotalChars);
  visit("turnsOverThreshold", s.turnsOverThreshold);
  visit("excessContextTokens", s.excessContextTokens);
  visit("firstTurnCacheWrite", s.firstTurnCacheWrite);
  visit("skipped", s.skipped);
  visit("totalLines", s.totalLines);
  visit("fileSize", s.fileSize);
  visit("mtimeMs", s.mtimeMs);
  visit("parentSessionId", s.parentSessionId);
  visit("callLog", s.callLog);
}

template <class R, class Visit>
  requires std::same_as<std::remove_const_t<R>, TranscriptEvent>
void visitMembers(R& e, Visit&& visit) {
  visit("kind", e.kind);
  visit("ts", e.ts);
  // Each kind carries only its own members; messageId is the id that merges the lines of one
  // assistant call.
  switch (e.kind) {
    case EventKind::assistant:
      visit("model", e.model);
      visit("sidechain", e.sidechain);
      visit("usage", e.usage);
      visit("messageId", e.messageId);
      break;
    case EventKind::user:
      visit("textLength", e.textLength);
      visit("isPrompt", e.isPrompt);
      visit("sidechain", e.sidechain);
      break;
    case EventKind::compaction:
      break;
  }
}

template <class R, class Visit>
  requires std::same_as<std::remove_const_t<R>, ParsedTranscript>
void visitMembers(R& p, Visit&& visit) {
  visit("events", p.events);
  visit("skipped", p.skipped);
  visit("total", p.total);
  visit("entrypoint", p.entrypoint);
  visit("sessionId", p.sessionId);
  visit("cwd", p.cwd);
}

// "assistant", "user" or "compaction".
void writeJson(JsonWriter& w, EventKind kind);

}  // namespace tallywise
