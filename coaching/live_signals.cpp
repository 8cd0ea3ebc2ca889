#include "live_signals.h"

#include <algorithm>

#include "coach_rule.h"
#include "collect_findings.h"
#include "number_text.h"

namespace tallywise {

namespace {

const CoachConfig kConfig{};
// Under a minute and a half left there is still time to send a message before the cache goes.
constexpr std::int64_t kCoolingBelowMs = 90'000;
// Past 80% full the session is close enough to the limit that compacting cannot wait.
constexpr double kCriticalFill = 0.8;
// The longer of the two lifetimes a cache write can buy.
constexpr std::int64_t kOneHourCacheMs = 3'600'000;

// The cache lives as long as the last turn paid for: a turn that wrote mostly to the one-hour
// cache keeps it warm for an hour, where counting five minutes would call it cold far too soon.
std::int64_t cacheLifetimeMs(const LiveSession& session) {
  if (!session.turns.empty()) {
    const TokenUsage& usage = session.turns.back().usage;
    if (usage.cacheWrite1h > usage.cacheWrite5m) return kOneHourCacheMs;
  }
  return static_cast<std::int64_t>(kConfig.coldCacheGapMs);
}

}  // namespace

std::string_view temperatureName(CacheTemperature temperature) {
  switch (temperature) {
    case CacheTemperature::warm: return "warm";
    case CacheTemperature::cooling: return "cooling";
    case CacheTemperature::cold: return "cold";
  }
  return "cold";
}

double contextFill(const LiveSession& session) {
  if (session.turns.empty() || session.summary.contextWindow == 0) return 0;
  return session.turns.back().contextTokens / session.summary.contextWindow;
}

std::int64_t cacheTimeLeftMs(const LiveSession& session, std::int64_t now) {
  return std::max<std::int64_t>(0, cacheLifetimeMs(session) - (now - session.lastActivityTs));
}

CacheTemperature cacheTemperature(const LiveSession& session, std::int64_t now) {
  const std::int64_t left = cacheTimeLeftMs(session, now);
  if (left == 0) return CacheTemperature::cold;
  if (left < kCoolingBelowMs) return CacheTemperature::cooling;
  return CacheTemperature::warm;
}

std::vector<std::string> liveNudges(const LiveSession& session, std::int64_t now) {
  std::vector<std::string> nudges;
  if (session.turns.empty()) return nudges;

  const double fill = contextFill(session);
  const std::string pct = plainWhole(fill * 100);
  if (fill >= kCriticalFill) {
    nudges.push_back("Context is " + pct +
                     "% full \u2014 run /compact now, before quality drops and every turn costs "
                     "peak price.");
  } else if (fill >= kConfig.marathonContextPct) {
    nudges.push_back("Context is " + pct +
                     "% full. Wrap up this thread or /compact at the next natural break.");
  }

  switch (cacheTemperature(session, now)) {
    case CacheTemperature::cooling:
      nudges.emplace_back(
          "Your prompt cache expires in under 90 seconds of inactivity \u2014 send your next "
          "message soon or it re-writes at full price.");
      break;
    case CacheTemperature::cold:
      nudges.emplace_back(
          "Cache has gone cold. Your next message will pay a full cache re-write \u2014 batch "
          "your remaining questions together.");
      break;
    case CacheTemperature::warm: break;
  }

  if (session.turns.back().promptLength >= kConfig.megaPasteChars) {
    nudges.emplace_back(
        "That last prompt was a mega-paste. Next time, save it to a file and let Claude read it.");
  }
  return nudges;
}

std::vector<Finding> liveSessionFindings(const LiveSession& session) {
  const CoachContext context{{&session.summary, 1}, kConfig};
  std::vector<Finding> findings = collectFindings(context);
  std::erase_if(findings, [](const Finding& f) { return f.sessionPaths.empty(); });
  return findings;
}

double cacheHitPct(const LiveSession& session) {
  return roundHalfUp(session.summary.cacheHitRatio * 100);
}

}  // namespace tallywise
