#include "record_json.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace tallywise {

namespace {

// Each record's members in record order, as (name, member) pairs. The one list serves both
// writing and reading, so the two can never disagree on a name or the order.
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
  visit("startTs", s.startTs);
  visit("endTs", s.endTs);
  visit("durationMs", s.durationMs);
  visit("turnCount", s.turnCount);
  visit("models", s.models);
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
}

template <class R, class Visit>
  requires std::same_as<std::remove_const_t<R>, LiveSession>
void visitMembers(R& l, Visit&& visit) {
  visit("path", l.path);
  visit("project", l.project);
  visit("isSubagent", l.isSubagent);
  visit("turns", l.turns);
  visit("summary", l.summary);
  visit("lastActivityTs", l.lastActivityTs);
}

template <class R>
void writeMembers(JsonWriter& w, const R& record) {
  w.beginObject();
  visitMembers(record, [&w](const char* name, const auto& member) {
    w.key(name);
    if constexpr (requires { w.value(member); }) {
      w.value(member);
    } else {
      writeJson(w, member);
    }
  });
  w.endObject();
}

// Whole-number members hold what a double read from the page holds; out-of-range values and
// NaN (never written by this program) read as 0 rather than overflow.
template <class Int>
Int wholeNumber(double v) {
  if (!std::isfinite(v)) return 0;
  const double t = std::trunc(v);
  if (t < static_cast<double>(std::numeric_limits<Int>::min()) ||
      t >= static_cast<double>(std::numeric_limits<Int>::max())) {
    return 0;
  }
  return static_cast<Int>(t);
}

// A member that is absent or of another type keeps the record's default.
void readMember(const JsonValue* v, double& out) {
  if (v != nullptr && v->type == JsonValue::Type::number) out = v->number;
}

template <std::integral Int>
  requires(!std::same_as<Int, bool>)
void readMember(const JsonValue* v, Int& out) {
  if (v != nullptr && v->type == JsonValue::Type::number) out = wholeNumber<Int>(v->number);
}

void readMember(const JsonValue* v, bool& out) {
  if (v != nullptr && v->type == JsonValue::Type::boolean) out = v->boolean;
}

void readMember(const JsonValue* v, std::string& out) {
  if (v != nullptr && v->type == JsonValue::Type::string) out = v->string;
}

void readMember(const JsonValue* v, std::optional<std::string>& out) {
  if (v != nullptr && v->type == JsonValue::Type::string) out = v->string;
}

void readMember(const JsonValue* v, std::vector<std::string>& out) {
  if (v == nullptr || v->type != JsonValue::Type::array) return;
  for (const JsonValue& item : v->items) {
    if (item.type == JsonValue::Type::string) out.push_back(item.string);
  }
}

template <class R>
Result<R> readMembers(const JsonValue& v);

template <class R>
  requires requires(R& r) { visitMembers(r, [](const char*, auto&) {}); }
void readMember(const JsonValue* v, R& out) {
  if (v == nullptr) return;
  Result<R> read = readMembers<R>(*v);
  if (read.ok()) out = std::move(read).value();
}

template <class R>
void readMember(const JsonValue* v, std::vector<R>& out) {
  if (v == nullptr || v->type != JsonValue::Type::array) return;
  for (const JsonValue& item : v->items) {
    Result<R> read = readMembers<R>(item);
    if (read.ok()) out.push_back(std::move(read).value());
  }
}

template <class R>
Result<R> readMembers(const JsonValue& v) {
  if (v.type != JsonValue::Type::object) return Failure{"expected an object"};
  R record{};
  visitMembers(record, [&v](const char* name, auto& member) { readMember(v.find(name), member); });
  return record;
}

const char* kindName(EventKind kind) {
  switch (kind) {
    case EventKind::assistant: return "assistant";
    case EventKind::user: return "user";
    case EventKind::compaction: return "compaction";
  }
  return "";
}

}  // namespace

void writeJson(JsonWriter& w, const TokenUsage& usage) { writeMembers(w, usage); }
void writeJson(JsonWriter& w, const Turn& turn) { writeMembers(w, turn); }
void writeJson(JsonWriter& w, const ModelPrice& row) { writeMembers(w, row); }
void writeJson(JsonWriter& w, const TranscriptInfo& info) { writeMembers(w, info); }
void writeJson(JsonWriter& w, const CoachConfig& config) { writeMembers(w, config); }
void writeJson(JsonWriter& w, const SessionSummary& summary) { writeMembers(w, summary); }
void writeJson(JsonWriter& w, const LiveSession& session) { writeMembers(w, session); }

void writeJson(JsonWriter& w, const std::vector<std::string>& texts) {
  w.beginArray();
  for (const std::string& text : texts) w.value(text);
  w.endArray();
}

void writeJson(JsonWriter& w, const TranscriptEvent& event) {
  w.beginObject();
  w.key("kind");
  w.value(kindName(event.kind));
  w.key("ts");
  w.value(event.ts);
  switch (event.kind) {
    case EventKind::assistant:
      w.key("model");
      w.value(event.model);
      w.key("sidechain");
      w.value(event.sidechain);
      w.key("usage");
      writeJson(w, event.usage);
      w.key("messageId");
      w.value(event.messageId);
      break;
    case EventKind::user:
      w.key("textLength");
      w.value(event.textLength);
      w.key("isPrompt");
      w.value(event.isPrompt);
      w.key("sidechain");
      w.value(event.sidechain);
      break;
    case EventKind::compaction:
      break;
  }
  w.endObject();
}

void writeJson(JsonWriter& w, const ParsedTranscript& parsed) {
  w.beginObject();
  w.key("events");
  writeJson(w, parsed.events);
  w.key("skipped");
  w.value(parsed.skipped);
  w.key("total");
  w.value(parsed.total);
  w.key("entrypoint");
  w.value(parsed.entrypoint);
  w.endObject();
}

Result<TokenUsage> readTokenUsage(const JsonValue& v) { return readMembers<TokenUsage>(v); }
Result<Turn> readTurn(const JsonValue& v) { return readMembers<Turn>(v); }
Result<ModelPrice> readModelPrice(const JsonValue& v) { return readMembers<ModelPrice>(v); }
Result<TranscriptInfo> readTranscriptInfo(const JsonValue& v) {
  return readMembers<TranscriptInfo>(v);
}
Result<CoachConfig> readCoachConfig(const JsonValue& v) { return readMembers<CoachConfig>(v); }
Result<SessionSummary> readSessionSummary(const JsonValue& v) {
  return readMembers<SessionSummary>(v);
}
Result<LiveSession> readLiveSession(const JsonValue& v) { return readMembers<LiveSession>(v); }

}  // namespace tallywise
