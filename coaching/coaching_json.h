// The coaching records as JSON: each record's members in record order (json_members.h writes
// and reads them from these lists), so native tools and engine.wasm write the same bytes the
// page's JSON.stringify would.
#pragma once

#include <concepts>
#include <type_traits>

#include "coach_rule.h"
#include "daily_usage.h"
#include "finding.h"
#include "history_report.h"
#include "live_report.h"
#include "live_session.h"
#include "live_signals.h"
#include "record_json.h"
#include "usage_limits.h"
#include "usage_windows.h"
#include "week_usage.h"

namespace tallywise {

template <class R, class Visit>
  requires std::same_as<std::remove_const_t<R>, Finding>
void visitMembers(R& f, Visit&& visit) {
  visit("ruleId", f.ruleId);
  visit("ruleName", f.ruleName);
  visit("severity", f.severity);
  visit("sessionPaths", f.sessionPaths);
  visit("what", f.what);
  visit("why", f.why);
  visit("fix", f.fix);
  visit("wastedTokens", f.wastedTokens);
}

template <class R, class Visit>
  requires std::same_as<std::remove_const_t<R>, WeekTotals>
void visitMembers(R& t, Visit&& visit) {
  visit("thisWeekTokens", t.thisWeekTokens);
  visit("lastWeekTokens", t.lastWeekTokens);
  visit("thisWeekCostUsd", t.thisWeekCostUsd);
}

template <class R, class Visit>
  requires std::same_as<std::remove_const_t<R>, DailyUsageEntry>
void visitMembers(R& e, Visit&& visit) {
  visit("label", e.label);
  visit("tokens", e.tokens);
}

template <class R, class Visit>
  requires std::same_as<std::remove_const_t<R>, DailyUsage>
void visitMembers(R& d, Visit&& visit) {
  visit("entries", d.entries);
  visit("max", d.max);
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

template <class R, class Visit>
  requires std::same_as<std::remove_const_t<R>, LiveReport>
void visitMembers(R& r, Visit&& visit) {
  visit("contextFill", r.contextFill);
  visit("cacheTimeLeftMs", r.cacheTimeLeftMs);
  visit("temperature", r.temperature);
  visit("nudges", r.nudges);
  visit("findings", r.findings);
  visit("cacheHitPct", r.cacheHitPct);
}

template <class R, class Visit>
  requires std::same_as<std::remove_const_t<R>, SessionScore>
void visitMembers(R& s, Visit&& visit) {
  visit("path", s.path);
  visit("score", s.score);
  visit("grade", s.grade);
  visit("lowered", s.lowered);
}

template <class R, class Visit>
  requires std::same_as<std::remove_const_t<R>, RuleScore>
void visitMembers(R& s, Visit&& visit) {
  visit("ruleId", s.ruleId);
  visit("ruleName", s.ruleName);
  visit("score", s.score);
}

template <class R, class Visit>
  requires std::same_as<std::remove_const_t<R>, HistoryFigures>
void visitMembers(R& f, Visit&& visit) {
  visit("hygiene", f.hygiene);
  visit("weekTotals", f.weekTotals);
  visit("weekChange", f.weekChange);
  visit("daily", f.daily);
}

template <class R, class Visit>
  requires std::same_as<std::remove_const_t<R>, HistoryReport>
void visitMembers(R& h, Visit&& visit) {
  visit("sessions", h.sessions);
  visit("findings", h.findings);
  visit("hygiene", h.hygiene);
  visit("scores", h.scores);
  visit("weekTotals", h.weekTotals);
  visit("weekChange", h.weekChange);
  visit("daily", h.daily);
}

// A rule as the Learn view lists it; written only.
template <class R, class Visit>
  requires std::derived_from<std::remove_const_t<R>, CoachRule>
void visitMembers(R& rule, Visit&& visit) {
  visit("id", rule.id());
  visit("name", rule.name());
  visit("learnSummary", rule.learnSummary());
}

template <class R, class Visit>
  requires std::same_as<std::remove_const_t<R>, CallSource>
void visitMembers(R& s, Visit&& visit) {
  visit("path", s.path);
  visit("sessionId", s.sessionId);
  visit("project", s.project);
  visit("callModels", s.callModels);
  visit("callLog", s.callLog);
}

template <class R, class Visit>
  requires std::same_as<std::remove_const_t<R>, SessionTokens>
void visitMembers(R& s, Visit&& visit) {
  visit("sessionId", s.sessionId);
  visit("project", s.project);
  visit("tokens", s.tokens);
}

template <class R, class Visit>
  requires std::same_as<std::remove_const_t<R>, UsageWindow>
void visitMembers(R& w, Visit&& visit) {
  visit("startMs", w.startMs);
  visit("endMs", w.endMs);
  visit("firstCallMs", w.firstCallMs);
  visit("lastCallMs", w.lastCallMs);
  visit("calls", w.calls);
  visit("usage", w.usage);
  visit("totalTokens", w.totalTokens);
  visit("costUsd", w.costUsd);
  visit("models", w.models);
  visit("topSessions", w.topSessions);
}

template <class R, class Visit>
  requires std::same_as<std::remove_const_t<R>, CurrentWindow>
void visitMembers(R& c, Visit&& visit) {
  visit("startMs", c.startMs);
  visit("endMs", c.endMs);
  visit("totalTokens", c.totalTokens);
  visit("costUsd", c.costUsd);
  visit("burnTokensPerMinute", c.burnTokensPerMinute);
  visit("burnCostPerHour", c.burnCostPerHour);
  visit("projectedTokens", c.projectedTokens);
  visit("projectedCostUsd", c.projectedCostUsd);
  visit("msLeft", c.msLeft);
}

template <class R, class Visit>
  requires std::same_as<std::remove_const_t<R>, FamilyUsage>
void visitMembers(R& f, Visit&& visit) {
  visit("totalTokens", f.totalTokens);
  visit("costUsd", f.costUsd);
}

template <class R, class Visit>
  requires std::same_as<std::remove_const_t<R>, UsageLimit>
void visitMembers(R& l, Visit&& visit) {
  visit("amount", l.amount);
  visit("unit", l.unit);
}

template <class R, class Visit>
  requires std::same_as<std::remove_const_t<R>, UsageLimits>
void visitMembers(R& l, Visit&& visit) {
  visit("window", l.window);
  visit("week", l.week);
}

template <class R, class Visit>
  requires std::same_as<std::remove_const_t<R>, LimitReading>
void visitMembers(R& r, Visit&& visit) {
  visit("used", r.used);
  visit("limit", r.limit);
  visit("fraction", r.fraction);
  visit("level", r.level);
  visit("reachMs", r.reachMs);
}

template <class R, class Visit>
  requires std::same_as<std::remove_const_t<R>, UsageReport>
void visitMembers(R& r, Visit&& visit) {
  visit("usage", r.usage);
  visit("windowLimit", r.windowLimit);
  visit("weekLimit", r.weekLimit);
  visit("tail", r.tail);
}

template <class R, class Visit>
  requires std::same_as<std::remove_const_t<R>, UsageTail>
void visitMembers(R& t, Visit&& visit) {
  visit("since", t.since);
  visit("sources", t.sources);
}

// {"windows": [...], "current": null or {...}, "week": {"totalTokens", "costUsd", "byFamily":
// {family: {...}}}}; written only.
void writeJson(JsonWriter& w, const UsageWindows& windows);

// "high", "warn" or "info".
void writeJson(JsonWriter& w, Severity severity);
// "warm", "cooling" or "cold".
void writeJson(JsonWriter& w, CacheTemperature temperature);

}  // namespace tallywise
