// The coaching exports: the rules, the coached history and its clock-dependent figures, a
// grade's text, the waste estimate, and a live session with its signals.
//
// Numbers come first (times as ms since the Unix epoch, sizes in bytes), then the texts and
// records as the page's JSON (a list of SessionSummary, a LiveSession, a model list, the
// CoachConfig), except the figures' sessions, which come packed as numbers. Results are JSON,
// except a grade's text, which is left as plain text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge.h"
#include "coach_rule.h"
#include "coaching_json.h"
#include "history_report.h"
#include "inputs.h"
#include "live_report.h"
#include "live_session.h"
#include "scoring.h"
#include "session_export.h"
#include "usage_limits.h"
#include "usage_windows.h"
#include "waste_cost.h"

using namespace tallywise;

// [{"id","name","learnSummary"}] in registry order, for the Learn view.
TW_EXPORT("tw_coach_rules") std::int32_t tw_coach_rules() {
  JsonWriter w;
  w.beginArray();
  for (const CoachRule* rule : ruleRegistry()) writeJson(w, *rule);
  w.endArray();
  return wasm::succeed(w.take());
}

namespace {

// The members of `folded` whose JSON differs from its own summary's, written as an object.
void writeChangedMembers(JsonWriter& w, const SessionSummary& folded, const SessionSummary& own) {
  std::vector<std::string> before;
  visitMembers(own, [&](const char*, const auto& member) { before.push_back(toJson(member)); });
  w.beginObject();
  std::size_t i = 0;
  visitMembers(folded, [&](const char* name, const auto& member) {
    std::string after = toJson(member);
    if (after != before[i++]) {
      w.key(name);
      w.raw(after);
    }
  });
  w.endObject();
}

// A HistoryReport with "order" standing where the sessions would: per session, in report
// order, the index of its summary among those passed, or, for a session its subagents'
// transcripts were folded into, {"own": that index, "changes": the members the fold changed}.
// The page holds the summaries passed already, and writing them back (and the page parsing
// them again) cost more than all the coaching.
std::string withOrderForSessions(const HistoryReport& report, std::span<const SessionFiles> order,
                                 std::span<const SessionSummary> summaries) {
  JsonWriter w;
  w.beginObject();
  visitMembers(report, [&](const char* name, const auto& member) {
    if (std::string_view(name) != "sessions") {
      w.key(name);
      writeJsonValue(w, member);
      return;
    }
    w.key("order");
    w.beginArray();
    for (std::size_t k = 0; k < order.size(); ++k) {
      if (order[k].subagents.empty()) {
        w.value(order[k].own);
        continue;
      }
      w.beginObject();
      w.key("own");
      w.value(order[k].own);
      w.key("changes");
      writeChangedMembers(w, report.sessions[k], summaries[order[k].own]);
      w.endObject();
    }
    w.endArray();
  });
  w.endObject();
  return w.take();
}

}  // namespace

// The HistoryReport of a scan's per-transcript summaries (in any order) under a CoachConfig, at
// now, with the sessions' order in place of the sessions (see withOrderForSessions).
TW_EXPORT("tw_history_report")
std::int32_t tw_history_report(double now, const char* sessions, std::size_t sessionsSize,
                               const char* config, std::size_t configSize) {
  Result<std::vector<SessionSummary>> list =
      wasm::readInput(sessions, sessionsSize, "sessions", readRecordList<SessionSummary>);
  if (!list.ok()) return wasm::fail(list.error());
  Result<CoachConfig> thresholds =
      wasm::readInput(config, configSize, "coach config", readRecord<CoachConfig>);
  if (!thresholds.ok()) return wasm::fail(thresholds.error());
  const std::int64_t at = wholeNumber<std::int64_t>(now);
  std::vector<SessionSummary> summaries = std::move(list).value();
  const std::vector<SessionFiles> order = historyOrder(summaries);
  const HistoryReport report = sessionsReport(historySessions(summaries, order), thresholds.value(), at);
  return wasm::succeed(withOrderForSessions(report, order, summaries));
}

// The usage windows at now of the calls at or after `since` the sources' logs hold (a list of
// CallSource, a summary's as callSource makes it), priced under the model list, with the
// UsageLimits read against them and, when `withTail` is 1, the tail the clock reads from now
// on: {"usage": {"windows","current","week"}, "windowLimit", "weekLimit", "tail": {"since",
// "sources"}} (the tail's since 0 and no sources without it).
TW_EXPORT("tw_usage_report")
std::int32_t tw_usage_report(double now, double since, double withTail, const char* sources, std::size_t sourcesSize, const char* models,
                             std::size_t modelsSize, const char* limits, std::size_t limitsSize) {
  Result<std::vector<CallSource>> list = wasm::readInput(sources, sourcesSize, "call sources", readRecordList<CallSource>);
  if (!list.ok()) return wasm::fail(list.error());
  Result<ModelList> rows = wasm::readInput(models, modelsSize, "models", readRecordList<ModelPrice>);
  if (!rows.ok()) return wasm::fail(rows.error());
  Result<UsageLimits> set = wasm::readInput(limits, limitsSize, "usage limits", readRecord<UsageLimits>);
  if (!set.ok()) return wasm::fail(set.error());
  for (const std::optional<UsageLimit>& limit : {set.value().window, set.value().week}) {
    if (limit && !isValidLimit(*limit)) return wasm::fail("usage limits: an amount above 0 in \"tokens\" or \"usd\"");
  }
  const Result<UsageReport> report =
      usageReport(list.value(), rows.value(), set.value(), wholeNumber<std::int64_t>(since), wholeNumber<std::int64_t>(now),
                  withTail != 0);
  if (!report.ok()) return wasm::fail(report.error());
  return wasm::succeed(toJson(report.value()));
}

namespace {

constexpr std::size_t kPackedFigureBytes = 4 * sizeof(double);

// The sessions' figures as the page packs them: four doubles per session (endTs, totalTokens,
// estCostUsd, score, NaN for none), each read as its JSON member would be. Numbers, because
// the JavaScript engine runs a first call in its slowest tier, where reading 2,000 of them as
// JSON text cost ten times the figures themselves.
Result<std::vector<SessionFigures>> packedFigures(const unsigned char* bytes, std::size_t size) {
  if (size % kPackedFigureBytes != 0) return Failure{"figures: not a whole number of sessions"};
  std::vector<SessionFigures> list(size / kPackedFigureBytes);
  for (std::size_t i = 0; i < list.size(); ++i) {
    double v[4];
    std::memcpy(v, bytes + i * kPackedFigureBytes, sizeof v);
    list[i] = {wholeNumber<std::int64_t>(v[0]), v[1], v[2],
               std::isnan(v[3]) ? std::nullopt : std::optional<int>(wholeNumber<int>(v[3]))};
  }
  return list;
}

}  // namespace

// The clock-dependent figures of a coached history at now ({"hygiene","weekTotals",
// "weekChange","daily"}, as the report writes them), from four numbers per session, packed
// (see packedFigures), in report order. A page that kept a report made at an earlier now asks
// for these instead of the whole report again.
TW_EXPORT("tw_history_figures")
std::int32_t tw_history_figures(double now, const unsigned char* figures, std::size_t figuresSize,
                                const char* config, std::size_t configSize) {
  Result<std::vector<SessionFigures>> list = packedFigures(figures, figuresSize);
  if (!list.ok()) return wasm::fail(list.error());
  Result<CoachConfig> thresholds =
      wasm::readInput(config, configSize, "coach config", readRecord<CoachConfig>);
  if (!thresholds.ok()) return wasm::fail(thresholds.error());
  return wasm::succeed(
      toJson(historyFigures(list.value(), thresholds.value(), wholeNumber<std::int64_t>(now))));
}

namespace {

// Sessions in the made-up history of tw_warm_up: enough for every step to loop a while.
constexpr int kWarmUpSessions = 24;
constexpr std::int64_t kWarmUpHourMs = 3'600'000;

// Sessions an hour apart, each longer and fuller than the one before, so that the rules judge
// and most of them find something.
std::vector<SessionSummary> madeUpHistory(std::int64_t now) {
  std::vector<SessionSummary> history(kWarmUpSessions);
  for (int i = 0; i < kWarmUpSessions; ++i) {
    SessionSummary& s = history[static_cast<std::size_t>(i)];
    s.sessionId = "warm-up-" + std::to_string(i);
    s.project = "warm-up";
    s.path = "/warm-up/" + s.sessionId + ".jsonl";
    s.entrypoint = "cli";
    s.startTs = now - (kWarmUpSessions - i) * kWarmUpHourMs;
    s.endTs = s.startTs + i * kWarmUpHourMs / 4;
    s.durationMs = s.endTs - s.startTs;
    s.turnCount = 3 * i;
    s.models = {"claude-warm-up"};
    s.usage = {100.0 * i, 1'000.0 * i, 100'000.0 * i, 30'000.0 * i, 30'000.0 * i, 0};
    s.totalTokens = 131'100.0 * i;
    s.peakContextTokens = 8'000.0 * i;
    s.contextWindow = 200'000;
    s.cacheHitRatio = 0.75;
    s.estCostUsd = 0.5 * i;
    s.coldGapCount = i % 3;
    s.coldGapRewriteTokens = 25'000.0 * (i % 3);
    s.megaPasteCount = i % 2;
    s.megaPasteTotalChars = 20'000 * (i % 2);
    s.turnsOverThreshold = i / 4;
    s.excessContextTokens = 1'000.0 * (i / 4);
    s.firstTurnCacheWrite = 30'000;
  }
  return history;
}

}  // namespace

// The coached history of a small made-up history, as tw_history_report makes it, with the
// answer left unread. A JavaScript engine runs a module's first calls in its slowest tier
// and compiles what they use meanwhile, so the page calls this while its first scan waits on
// the host, and the scan's own report then runs compiled code. Plain text: "" or the error.
TW_EXPORT("tw_warm_up") std::int32_t tw_warm_up(double now) {
  const std::string sessions = toJson(madeUpHistory(wholeNumber<std::int64_t>(now)));
  const std::string config = toJson(CoachConfig{});
  if (tw_history_report(now, sessions.data(), sessions.size(), config.data(), config.size()) != wasm::kOk) {
    return wasm::kFailed;
  }
  return wasm::succeed("");
}

// The grade letter of a score, or the em dash when hasScore is 0. Plain text.
TW_EXPORT("tw_grade_text") std::int32_t tw_grade_text(std::int32_t score, std::int32_t hasScore) {
  return wasm::succeed(
      std::string(gradeText(hasScore != 0 ? std::optional<int>(score) : std::nullopt)));
}

// The Sessions rows as a file's text (see exportSessions): CSV when asCsv is 1, else JSON, from
// the sessions (SessionSummary list) and their scores (SessionScore list). Plain text.
TW_EXPORT("tw_export_sessions")
std::int32_t tw_export_sessions(std::int32_t asCsv, const char* sessions, std::size_t sessionsSize, const char* scores,
                                std::size_t scoresSize) {
  Result<std::vector<SessionSummary>> rows =
      wasm::readInput(sessions, sessionsSize, "sessions", readRecordList<SessionSummary>);
  if (!rows.ok()) return wasm::fail(rows.error());
  Result<std::vector<SessionScore>> graded = wasm::readInput(scores, scoresSize, "scores", readRecordList<SessionScore>);
  if (!graded.ok()) return wasm::fail(graded.error());
  return wasm::succeed(exportSessions(rows.value(), graded.value(), asCsv != 0 ? ExportFormat::csv : ExportFormat::json));
}

TW_EXPORT("tw_waste_cost_usd")
std::int32_t tw_waste_cost_usd(double wastedTokens, const char* models, std::size_t modelsSize) {
  Result<ModelList> list =
      wasm::readInput(models, modelsSize, "model list", readRecordList<ModelPrice>);
  if (!list.ok()) return wasm::fail(list.error());
  JsonWriter w;
  w.value(wasteCostUsd(wastedTokens, list.value()));
  return wasm::succeed(w.take());
}

TW_EXPORT("tw_live_report")
std::int32_t tw_live_report(double now, const char* session, std::size_t sessionSize) {
  Result<LiveSession> live =
      wasm::readInput(session, sessionSize, "live session", readRecord<LiveSession>);
  if (!live.ok()) return wasm::fail(live.error());
  return wasm::succeed(toJson(liveReport(live.value(), wholeNumber<std::int64_t>(now))));
}
