/*
 * Turns the call logs of many transcripts into usage windows, a current burn rate and a week's
 * total. usageLog decodes the sources into one flat, priced list; countedCalls drops repeated
 * messages and returns indices in time order; usageWindows cuts that order into windows and sums
 * them. Calls refer to models, sessions and sources by index, so an order or a window list belongs
 * to the log it was made from, and that log must not be rearranged in between. usageTail comes
 * last, because it needs the finished windows to choose where to cut.
 */
#include "usage_windows.h"

#include <algorithm>
#include <map>
#include <utility>

#include "call_log.h"
#include "civil_date.h"
#include "model_catalog.h"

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

// The window of the counted calls order[first, end).
UsageWindow windowOf(const UsageLog& log, const std::vector<std::uint32_t>& order, std::size_t first, std::size_t end) {
  // The range must hold at least one call, since the first and the last are read without a check.
  // They are also the earliest and the latest, because the order is sorted by time.
  const auto at = [&](std::size_t k) -> const UsageCall& { return log.calls[order[k]]; };
  UsageWindow w;
  // Rounded down to the hour: a first call at 10:42 UTC gives a window from 10:00 to 15:00.
  w.startMs = civil::floorDiv(at(first).ts, kHourMs) * kHourMs;
  w.endMs = w.startMs + kUsageWindowMs;
  w.firstCallMs = at(first).ts;
  w.lastCallMs = at(end - 1).ts;
  w.calls = static_cast<std::int64_t>(end - first);
  std::vector<std::uint32_t> models;
  std::vector<std::pair<std::uint32_t, double>> sessions;  // in order of first call
  for (std::size_t k = first; k < end; ++k) {
    const UsageCall& call = at(k);
    add(w.usage, call.usage);
    w.costUsd += call.costUsd;
    if (std::find(models.begin(), models.end(), call.model) == models.end()) models.push_back(call.model);
    auto session = std::find_if(sessions.begin(), sessions.end(), [&](const auto& s) { return s.first == call.session; });
    if (session == sessions.end()) session = sessions.insert(sessions.end(), {call.session, 0.0});
    session->second += totalOf(call.usage);
  }
  w.totalTokens = totalOf(w.usage);
  for (const std::uint32_t model : models) w.models.push_back(log.models[model]);
  // Most tokens first; among equals, the first to appear.
  std::stable_sort(sessions.begin(), sessions.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  for (std::size_t i = 0; i < std::min(sessions.size(), kTopSessions); ++i) {
    const auto& [id, project] = log.sessions[sessions[i].first];
    w.topSessions.push_back({id, project, sessions[i].second});
  }
  return w;
}

// Message keys to the index of the copy kept so far: open addressing, since a history holds
// millions of calls and a node per entry would cost more than the whole count.
class KeptCopies {
 public:
  explicit KeptCopies(std::size_t count) {
    // The capacity stays a power of two so that find can mask instead of divide. For 100 keys it
    // doubles from 16 to 256, since 128 * 3 is still below 400. At least a quarter of the slots
    // stay empty, which is what ends a probe for a new key.
    std::size_t capacity = 16;
    while (capacity * 3 < count * 4) capacity *= 2;  // at most three quarters full
    // Key 0 marks an empty slot, so it must not be passed to find; countedCalls skips such calls
    // beforehand.
    keys_.assign(capacity, 0);
    held_.resize(capacity);
  }
  // The slot of `key`, and whether it was empty (it is then taken for `index`).
  std::uint32_t& find(std::uint64_t key, std::uint32_t index, bool& fresh) {
    const std::size_t mask = keys_.size() - 1;
    // Mixes higher bits into the low ones, as the mask keeps just the low bits. On a collision the
    // probe moves on one slot at a time and wraps at the end.
    std::size_t slot = static_cast<std::size_t>(key ^ (key >> 29)) & mask;
    while (keys_[slot] != 0 && keys_[slot] != key) slot = (slot + 1) & mask;
    fresh = keys_[slot] == 0;
    if (fresh) {
      keys_[slot] = key;
      held_[slot] = index;
    }
    // Returned by reference so the caller can put a better copy in the slot. The table does not
    // grow after construction, so the reference stays valid.
    return held_[slot];
  }

 private:
  std::vector<std::uint64_t> keys_;
  std::vector<std::uint32_t> held_;
};

}  // namespace

CallSource callSource(const SessionSummary& summary) {
  return {summary.path, summary.parentSessionId.value_or(summary.sessionId), summary.project, summary.callModels, summary.callLog};
}

Result<UsageLog> usageLog(const std::vector<CallSource>& sources, const ModelList& models, std::int64_t since) {
  UsageLog log;
  // Runs parallel to log.models: rows[i] holds the price for models[i], so both must grow
  // together.
  std::vector<ModelPrice> rows;
  // The keys are views into the sources' strings, which outlive this map. Project is part of the
  // key, so one session id under two projects gets two entries.
  std::map<std::pair<std::string_view, std::string_view>, std::uint32_t> sessions;
  std::vector<std::uint32_t> modelIndex;
  CallLogDecoder decoder;
  std::vector<LoggedCall> calls;
  // About 35 characters of log a call (base64 of some 26 bytes of varints): one allocation for
  // the whole history, a little more than it takes.
  std::size_t logBytes = 0;
  for (const CallSource& source : sources) logBytes += source.callLog.size();
  log.calls.reserve(logBytes / 32);
  for (std::uint32_t s = 0; s < sources.size(); ++s) {
    const CallSource& source = sources[s];
    calls.clear();
    if (!decoder.decode(source.callLog, source.callModels.size(), calls)) {
      // One damaged log fails the whole result, rather than giving totals that silently lack a
      // session.
      return Failure{"session " + source.sessionId + ": a damaged call log"};
    }
    if (calls.empty()) continue;
    const auto [named, fresh] = sessions.try_emplace({source.sessionId, source.project}, static_cast<std::uint32_t>(log.sessions.size()));
    if (fresh) log.sessions.emplace_back(source.sessionId, source.project);
    // A history names a handful of models: each is matched to its row once.
    modelIndex.clear();
    for (const std::string& model : source.callModels) {
      auto known = std::find(log.models.begin(), log.models.end(), model);
      if (known == log.models.end()) {
        known = log.models.insert(log.models.end(), model);
        rows.push_back(matchModel(model, models));
      }
      // Maps the source's own model numbering to the log's: if its model 0 is already third in
      // log.models, modelIndex[0] is 2.
      modelIndex.push_back(static_cast<std::uint32_t>(known - log.models.begin()));
    }
    for (const LoggedCall& call : calls) {
      // Applied after the session and the models are registered, so the log may list names that
      // none of its calls refer to.
      if (call.ts < since) continue;
      const std::uint32_t model = modelIndex[call.model];
      log.calls.push_back({.ts = call.ts,
                           .messageKey = call.messageKey,
                           .model = model,
                           .session = named->second,
                           .source = s,
                           .usage = call.usage,
                           .costUsd = callCost(call.usage, rows[model])});
    }
  }
  return log;
}

std::string_view modelFamily(std::string_view model) {
  for (const std::string_view family : {"opus", "sonnet", "haiku"}) {
    // A case-sensitive substring match in list order; an id that contains two of the names counts
    // for the one listed first.
    if (model.find(family) != std::string_view::npos) return family;
  }
  return "other";
}

std::vector<std::uint32_t> countedCalls(const std::vector<UsageCall>& calls) {
  std::vector<std::uint8_t> dropped(calls.size(), 0);
  KeptCopies kept(calls.size());
  for (std::uint32_t i = 0; i < calls.size(); ++i) {
    if (calls[i].ts <= 0) {
      dropped[i] = 1;
      continue;
    }
    // Without a key a call cannot be recognised as a copy, so each of these is kept.
    if (calls[i].messageKey == 0) continue;
    bool fresh = false;
    std::uint32_t& held = kept.find(calls[i].messageKey, i, fresh);
    if (fresh) continue;
    const UsageCall& other = calls[held];
    // With copies of 10 output tokens at time 5 and 40 at time 3, the second wins despite being
    // earlier; time decides only when the outputs are equal.
    const bool replaces = calls[i].usage.output > other.usage.output ||
                          (calls[i].usage.output == other.usage.output && calls[i].ts >= other.ts);
    dropped[replaces ? held : i] = 1;
    // The slot now names the new winner, so a third copy is compared with the best so far and not
    // with one already dropped.
    if (replaces) held = i;
  }
  std::vector<std::pair<std::int64_t, std::uint32_t>> byTime;
  byTime.reserve(calls.size());
  for (std::uint32_t i = 0; i < calls.size(); ++i) {
    if (!dropped[i]) byTime.emplace_back(calls[i].ts, i);
  }
  // Pairs compare by time and then by index, so equal times keep the order given without a stable
  // sort.
  std::sort(byTime.begin(), byTime.end());
  std::vector<std::uint32_t> order;
  order.reserve(byTime.size());
  for (const auto& [ts, i] : byTime) order.push_back(i);
  return order;
}

UsageWindows usageWindows(const UsageLog& log, std::int64_t now) { return usageWindows(log, countedCalls(log.calls), now); }

UsageTail usageTail(const UsageLog& log, const std::vector<CallSource>& sources, const std::vector<std::uint32_t>& counted,
                    const UsageWindows& windows, std::int64_t now) {
  UsageTail tail;
  // Windows are in time order, so the first match is the oldest one that still reaches into the
  // last week.
  const auto open = std::find_if(windows.windows.begin(), windows.windows.end(), [&](const UsageWindow& w) { return w.endMs > now - kWeekMs; });
  // Cuts at a window's start, not at the week's edge. If the edge is 12:10 inside a 10:00 to 15:00
  // window, cutting there could make a 12:30 call open a window at 12:00 and shift those after it.
  tail.since = open != windows.windows.end() ? open->startMs : windows.windows.empty() ? 0 : windows.windows.back().endMs;
  // Each transcript's calls from `since`, in time order, naming the log's models.
  std::vector<std::vector<LoggedCall>> bySource(sources.size());
  for (const std::uint32_t i : counted) {
    const UsageCall& call = log.calls[i];
    if (call.ts >= tail.since) bySource[call.source].push_back({call.ts, call.messageKey, call.model, call.usage});
  }
  for (std::size_t s = 0; s < sources.size(); ++s) {
    if (bySource[s].empty()) continue;
    // The calls carry indices into log.models, so each source gets that whole list, even the
    // models it does not use.
    tail.sources.push_back({sources[s].path, sources[s].sessionId, sources[s].project, log.models, encodeLoggedCalls(bySource[s])});
  }
  return tail;
}

// The order must be sorted by time: both the cutting of windows and the backward scan for the week
// stop at the first call outside their range.
UsageWindows usageWindows(const UsageLog& log, const std::vector<std::uint32_t>& order, std::int64_t now) {
  const auto at = [&](std::size_t k) -> const UsageCall& { return log.calls[order[k]]; };
  UsageWindows out;
  for (std::size_t first = 0; first < order.size();) {
    // The end is more than four hours after the first call, so each pass takes at least that call
    // and the loop advances. The end is exclusive: after a first call at 10:42, one at exactly
    // 15:00 opens the next window.
    const std::int64_t end = civil::floorDiv(at(first).ts, kHourMs) * kHourMs + kUsageWindowMs;
    std::size_t next = first;
    while (next < order.size() && at(next).ts < end) ++next;
    out.windows.push_back(windowOf(log, order, first, next));
    first = next;
  }
  // The upper bound matters because the scan below checks only the lower one and lets through
  // calls stamped later than now.
  const auto within = [now](const UsageCall& call, std::int64_t span) { return call.ts > now - span && call.ts <= now; };
  // The calls of the last week, the only ones the clock's figures read: the latest last.
  std::size_t weekFirst = order.size();
  while (weekFirst > 0 && at(weekFirst - 1).ts > now - kWeekMs) --weekFirst;
  if (!out.windows.empty() && now < out.windows.back().endMs) {
    const UsageWindow& last = out.windows.back();
    CurrentWindow current{.startMs = last.startMs, .endMs = last.endMs, .totalTokens = last.totalTokens, .costUsd = last.costUsd};
    double burnTokens = 0;
    double burnCost = 0;
    for (std::size_t k = weekFirst; k < order.size(); ++k) {
      const UsageCall& call = at(k);
      // Calls of the window before are left out even when they are under 30 minutes old. Starting
      // at weekFirst loses none, as the burn span is shorter than a week.
      if (call.ts >= last.startMs && within(call, kBurnSpanMs)) {
        burnTokens += totalOf(call.usage);
        burnCost += call.costUsd;
      }
    }
    // The divisor is the full 30 minutes even if the window is younger. 60,000 tokens in the span
    // make 2,000 a minute, so 90 minutes left add 180,000 to the projection; 1.50 dollars in the
    // span make 3.00 an hour.
    constexpr double kBurnMinutes = static_cast<double>(kBurnSpanMs) / 60'000;
    current.burnTokensPerMinute = burnTokens / kBurnMinutes;
    current.burnCostPerHour = burnCost * (60 / kBurnMinutes);
    current.msLeft = last.endMs - now;
    const double minutesLeft = static_cast<double>(current.msLeft) / 60'000;
    current.projectedTokens = current.totalTokens + current.burnTokensPerMinute * minutesLeft;
    current.projectedCostUsd = current.costUsd + current.burnCostPerHour * minutesLeft / 60;
    out.current = current;
  }
  for (std::size_t k = weekFirst; k < order.size(); ++k) {
    const UsageCall& call = at(k);
    if (!within(call, kWeekMs)) continue;
    const double tokens = totalOf(call.usage);
    out.week.totalTokens += tokens;
    out.week.costUsd += call.costUsd;
    // The entry is created on first use, so a family without calls this week is absent from the
    // map rather than present with zeros.
    FamilyUsage& family = out.week.byFamily[std::string(modelFamily(log.models[call.model]))];
    family.totalTokens += tokens;
    family.costUsd += call.costUsd;
  }
  return out;
}

}  // namespace tallywise
