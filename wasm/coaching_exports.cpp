// The coaching exports: the rules, the coached history, a grade's text, the waste estimate,
// and a live session with its signals.
//
// Numbers come first (times as ms since the Unix epoch, sizes in bytes), then the texts and
// records as the page's JSON (a list of SessionSummary, a LiveSession, a model list, the
// CoachConfig). Results are JSON, except a grade's text, which is left as plain text.
#include <cstddef>
#include <cstdint>
#include <optional>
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

// A HistoryReport with "order", the historyOrder of the summaries passed, standing where the
// sessions would: the page holds those summaries already, and writing them back (and the page
// parsing them again) cost more than all the coaching.
std::string withOrderForSessions(const HistoryReport& report, const std::vector<std::size_t>& order) {
  JsonWriter w;
  w.beginObject();
  visitMembers(report, [&w, &order](const char* name, const auto& member) {
    if (std::string_view(name) == "sessions") {
      w.key("order");
      writeJson(w, order);
    } else {
      w.key(name);
      writeJsonValue(w, member);
    }
  });
  w.endObject();
  return w.take();
}

}  // namespace

// The HistoryReport of a scan's summaries (in any order) under a CoachConfig, at now, with
// the sessions' order in place of the sessions.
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
  const std::vector<std::size_t> order = historyOrder(list.value());
  const HistoryReport report = historyReport(std::move(list).value(), thresholds.value(), at);
  return wasm::succeed(withOrderForSessions(report, order));
}

// The grade letter of a score, or the em dash when hasScore is 0. Plain text.
TW_EXPORT("tw_grade_text") std::int32_t tw_grade_text(std::int32_t score, std::int32_t hasScore) {
  return wasm::succeed(
      std::string(gradeText(hasScore != 0 ? std::optional<int>(score) : std::nullopt)));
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

// The LiveSession of the transcript fed so far, for the file at path (UTF-8) that a change
// reported at `size` bytes, under a model list and a CoachConfig.
TW_EXPORT("tw_transcript_live_session")
std::int32_t tw_transcript_live_session(const wasm::TranscriptFeed* feed, double now, double size,
                                        const char* path, std::size_t pathSize,
                                        const char* models, std::size_t modelsSize,
                                        const char* config, std::size_t configSize) {
  Result<wasm::Analysis> analysis = wasm::readAnalysis(models, modelsSize, config, configSize);
  if (!analysis.ok()) return wasm::fail(analysis.error());
  const auto& [list, thresholds] = analysis.value();
  return wasm::succeed(toJson(liveSession(std::string(wasm::input(path, pathSize)),
                                          wholeNumber<std::uint64_t>(size), feed->parsed, list,
                                          thresholds, wholeNumber<std::int64_t>(now))));
}

TW_EXPORT("tw_live_report")
std::int32_t tw_live_report(double now, const char* session, std::size_t sessionSize) {
  Result<LiveSession> live =
      wasm::readInput(session, sessionSize, "live session", readRecord<LiveSession>);
  if (!live.ok()) return wasm::fail(live.error());
  return wasm::succeed(toJson(liveReport(live.value(), wholeNumber<std::int64_t>(now))));
}
