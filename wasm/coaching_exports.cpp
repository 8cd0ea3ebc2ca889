// The coaching exports: the rules and their findings, session scores and grades, the hygiene
// score, the usage statistics, the waste estimate and the live signals of one session.
//
// Numbers come first (times as ms since the Unix epoch), then the records as the page's JSON
// (a list of SessionSummary, a LiveSession, a model list, the CoachConfig). Results are JSON,
// except the two texts (a grade, the week change), which are left as plain text.
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "bridge.h"
#include "coach_rule.h"
#include "coaching_json.h"
#include "collect_findings.h"
#include "daily_usage.h"
#include "live_report.h"
#include "scoring.h"
#include "waste_cost.h"
#include "week_usage.h"

namespace {

using namespace tallywise;

Result<std::vector<SessionSummary>> readSessions(const JsonValue& v) {
  return readRecordList<SessionSummary>(v);
}

// The page's clock reading; JavaScript numbers hold whole ms exactly.
std::int64_t wholeMs(double ms) {
  constexpr double kLimit = 9e18;  // inside int64
  return std::isfinite(ms) && std::fabs(ms) < kLimit ? static_cast<std::int64_t>(ms) : 0;
}

// Reads the sessions and config inputs of a CoachContext, then answers with write(context).
template <class Write>
std::int32_t withContext(const char* sessions, std::size_t sessionsSize, const char* config,
                         std::size_t configSize, Write write) {
  Result<std::vector<SessionSummary>> list =
      wasm::readInput(sessions, sessionsSize, "sessions", readSessions);
  if (!list.ok()) return wasm::fail(list.error());
  Result<CoachConfig> thresholds =
      wasm::readInput(config, configSize, "coach config", readRecord<CoachConfig>);
  if (!thresholds.ok()) return wasm::fail(thresholds.error());
  JsonWriter w;
  write(w, CoachContext{list.value(), thresholds.value()});
  return wasm::succeed(w.take());
}

// Reads a list of sessions, then answers with write(sessions).
template <class Write>
std::int32_t withSessions(const char* sessions, std::size_t sessionsSize, Write write) {
  Result<std::vector<SessionSummary>> list =
      wasm::readInput(sessions, sessionsSize, "sessions", readSessions);
  if (!list.ok()) return wasm::fail(list.error());
  JsonWriter w;
  write(w, list.value());
  return wasm::succeed(w.take());
}

}  // namespace

// [{"id","name","learnSummary"}] in registry order, for the Learn view.
TW_EXPORT("tw_coach_rules") std::int32_t tw_coach_rules() {
  JsonWriter w;
  w.beginArray();
  for (const CoachRule* rule : ruleRegistry()) writeJson(w, *rule);
  w.endArray();
  return wasm::succeed(w.take());
}

TW_EXPORT("tw_collect_findings")
std::int32_t tw_collect_findings(const char* sessions, std::size_t sessionsSize, const char* config,
                                 std::size_t configSize) {
  return withContext(
      sessions, sessionsSize, config, configSize,
      [](JsonWriter& w, const CoachContext& context) { writeJson(w, collectFindings(context)); });
}

// Each session's score within the context, in session order: a number, or null.
TW_EXPORT("tw_session_scores")
std::int32_t tw_session_scores(const char* sessions, std::size_t sessionsSize, const char* config,
                               std::size_t configSize) {
  return withContext(sessions, sessionsSize, config, configSize,
                     [](JsonWriter& w, const CoachContext& context) {
                       w.beginArray();
                       for (const SessionSummary& session : context.sessions) {
                         writeJson(w, sessionScore(session, context));
                       }
                       w.endArray();
                     });
}

// The grade letter of a score, or the em dash when hasScore is 0. Plain text.
TW_EXPORT("tw_grade_text") std::int32_t tw_grade_text(std::int32_t score, std::int32_t hasScore) {
  return wasm::succeed(
      std::string(gradeText(hasScore != 0 ? std::optional<int>(score) : std::nullopt)));
}

TW_EXPORT("tw_hygiene_score")
std::int32_t tw_hygiene_score(double now, const char* sessions, std::size_t sessionsSize,
                              const char* config, std::size_t configSize) {
  return withContext(sessions, sessionsSize, config, configSize,
                     [now](JsonWriter& w, const CoachContext& context) {
                       writeJson(w, hygieneScore(context, wholeMs(now)));
                     });
}

TW_EXPORT("tw_week_totals")
std::int32_t tw_week_totals(double now, const char* sessions, std::size_t sessionsSize) {
  return withSessions(sessions, sessionsSize,
                      [now](JsonWriter& w, const std::vector<SessionSummary>& list) {
                        writeJson(w, weekTotals(list, wholeMs(now)));
                      });
}

// Plain text; only the two token totals matter to it.
TW_EXPORT("tw_week_change_text")
std::int32_t tw_week_change_text(double thisWeekTokens, double lastWeekTokens) {
  return wasm::succeed(weekChangeText({thisWeekTokens, lastWeekTokens, 0}));
}

// The series over the sessions' usage points (end time, total tokens).
TW_EXPORT("tw_daily_usage")
std::int32_t tw_daily_usage(double now, const char* sessions, std::size_t sessionsSize) {
  return withSessions(sessions, sessionsSize,
                      [now](JsonWriter& w, const std::vector<SessionSummary>& list) {
                        writeJson(w, dailyUsageSeries(usagePoints(list), wholeMs(now)));
                      });
}

TW_EXPORT("tw_waste_cost_usd")
std::int32_t tw_waste_cost_usd(double wastedTokens, const char* models, std::size_t modelsSize) {
  Result<ModelList> list = wasm::readInput(models, modelsSize, "model list", readRecordList<ModelPrice>);
  if (!list.ok()) return wasm::fail(list.error());
  JsonWriter w;
  w.value(wasteCostUsd(wastedTokens, list.value()));
  return wasm::succeed(w.take());
}

TW_EXPORT("tw_live_report")
std::int32_t tw_live_report(double now, const char* session, std::size_t sessionSize) {
  Result<LiveSession> live = wasm::readInput(session, sessionSize, "live session", readRecord<LiveSession>);
  if (!live.ok()) return wasm::fail(live.error());
  return wasm::succeed(toJson(liveReport(live.value(), wholeMs(now))));
}
