#include "usage_windows.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "civil_date.h"
#include "model_catalog.h"
#include "turns.h"

namespace tallywise {
namespace {

constexpr std::int64_t kHourMs = 3'600'000;
constexpr std::size_t kTopSessions = 3;

double totalOf(const TokenUsage& u) { return u.input + u.output + u.cacheRead + u.cacheWrite; }

void add(TokenUsage& sum, const TokenUsage& u) {
  sum.input += u.input;
  sum.output += u.output;
  sum.cacheRead += u.cacheRead;
  sum.cacheWrite += u.cacheWrite;
  sum.cacheWrite5m += u.cacheWrite5m;
  sum.cacheWrite1h += u.cacheWrite1h;
}

// The window that starts with `first`, ending before `end` in `calls`.
UsageWindow windowOf(const std::vector<UsageCall>& calls, std::size_t first, std::size_t end) {
  UsageWindow w;
  w.startMs = civil::floorDiv(calls[first].ts, kHourMs) * kHourMs;
  w.endMs = w.startMs + kUsageWindowMs;
  w.firstCallMs = calls[first].ts;
  w.lastCallMs = calls[end - 1].ts;
  w.calls = static_cast<std::int64_t>(end - first);
  std::vector<SessionTokens> sessions;
  for (std::size_t i = first; i < end; ++i) {
    const UsageCall& call = calls[i];
    add(w.usage, call.usage);
    w.costUsd += call.costUsd;
    if (std::find(w.models.begin(), w.models.end(), call.model) == w.models.end()) w.models.push_back(call.model);
    auto session = std::find_if(sessions.begin(), sessions.end(), [&](const SessionTokens& s) {
      return s.sessionId == call.sessionId && s.project == call.project;
    });
    if (session == sessions.end()) session = sessions.insert(sessions.end(), {call.sessionId, call.project, 0});
    session->tokens += totalOf(call.usage);
  }
  w.totalTokens = totalOf(w.usage);
  // Most tokens first; among equals, the first to appear.
  std::stable_sort(sessions.begin(), sessions.end(), [](const SessionTokens& a, const SessionTokens& b) { return a.tokens > b.tokens; });
  if (sessions.size() > kTopSessions) sessions.resize(kTopSessions);
  w.topSessions = std::move(sessions);
  return w;
}

}  // namespace

std::vector<UsageCall> transcriptCalls(const std::vector<TranscriptEvent>& events, const std::string& sessionId,
                                       const std::string& project, const ModelList& models) {
  const std::vector<std::size_t> sources = callUsage(events);
  std::vector<UsageCall> calls;
  for (std::size_t i = 0; i < events.size(); ++i) {
    // Only a call's first copy has an index: that of the copy it counts with.
    if (sources[i] == kNotCounted) continue;
    const TranscriptEvent& counted = events[sources[i]];
    calls.push_back(UsageCall{.ts = events[i].ts,
                              .messageId = events[i].messageId,
                              .model = counted.model,
                              .usage = counted.usage,
                              .costUsd = callCost(counted.usage, matchModel(counted.model, models)),
                              .sessionId = sessionId,
                              .project = project});
  }
  return calls;
}

std::string_view modelFamily(std::string_view model) {
  for (const std::string_view family : {"opus", "sonnet", "haiku"}) {
    if (model.find(family) != std::string_view::npos) return family;
  }
  return "other";
}

std::vector<UsageCall> countedCalls(std::vector<UsageCall> calls) {
  std::erase_if(calls, [](const UsageCall& call) { return call.ts <= 0; });
  std::vector<bool> dropped(calls.size(), false);
  std::unordered_map<std::string_view, std::size_t> kept;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].messageId.empty()) continue;
    const auto [at, fresh] = kept.try_emplace(calls[i].messageId, i);
    if (fresh) continue;
    const UsageCall& held = calls[at->second];
    const bool replaces = calls[i].usage.output > held.usage.output ||
                          (calls[i].usage.output == held.usage.output && calls[i].ts >= held.ts);
    dropped[replaces ? at->second : i] = true;
    if (replaces) at->second = i;
  }
  std::vector<UsageCall> counted;
  counted.reserve(calls.size());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (!dropped[i]) counted.push_back(std::move(calls[i]));
  }
  std::stable_sort(counted.begin(), counted.end(), [](const UsageCall& a, const UsageCall& b) { return a.ts < b.ts; });
  return counted;
}

UsageWindows usageWindows(std::vector<UsageCall> calls, std::int64_t now) {
  const std::vector<UsageCall> counted = countedCalls(std::move(calls));
  UsageWindows out;
  for (std::size_t first = 0; first < counted.size();) {
    const std::int64_t end = civil::floorDiv(counted[first].ts, kHourMs) * kHourMs + kUsageWindowMs;
    std::size_t next = first;
    while (next < counted.size() && counted[next].ts < end) ++next;
    out.windows.push_back(windowOf(counted, first, next));
    first = next;
  }
  const auto within = [now](const UsageCall& call, std::int64_t span) { return call.ts > now - span && call.ts <= now; };
  if (!out.windows.empty() && now < out.windows.back().endMs) {
    const UsageWindow& last = out.windows.back();
    CurrentWindow current{.startMs = last.startMs, .endMs = last.endMs, .totalTokens = last.totalTokens, .costUsd = last.costUsd};
    double burnTokens = 0;
    double burnCost = 0;
    for (const UsageCall& call : counted) {
      if (call.ts >= last.startMs && within(call, kBurnSpanMs)) {
        burnTokens += totalOf(call.usage);
        burnCost += call.costUsd;
      }
    }
    constexpr double kBurnMinutes = static_cast<double>(kBurnSpanMs) / 60'000;
    current.burnTokensPerMinute = burnTokens / kBurnMinutes;
    current.burnCostPerHour = burnCost * (60 / kBurnMinutes);
    current.msLeft = last.endMs - now;
    const double minutesLeft = static_cast<double>(current.msLeft) / 60'000;
    current.projectedTokens = current.totalTokens + current.burnTokensPerMinute * minutesLeft;
    current.projectedCostUsd = current.costUsd + current.burnCostPerHour * minutesLeft / 60;
    out.current = current;
  }
  for (const UsageCall& call : counted) {
    if (!within(call, kWeekMs)) continue;
    const double tokens = totalOf(call.usage);
    out.week.totalTokens += tokens;
    out.week.costUsd += call.costUsd;
    FamilyUsage& family = out.week.byFamily[std::string(modelFamily(call.model))];
    family.totalTokens += tokens;
    family.costUsd += call.costUsd;
  }
  return out;
}

}  // namespace tallywise
