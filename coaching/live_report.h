// Every live signal of one session at one moment: what the Live Coach shows on each tick of
// its clock, computed in one call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "finding.h"
#include "live_session.h"
#include "live_signals.h"

namespace tallywise {

struct LiveReport {
  double contextFill = 0;
  std::int64_t cacheTimeLeftMs = 0;
  CacheTemperature temperature = CacheTemperature::cold;
  std::vector<std::string> nudges;
  std::vector<Finding> findings;
  double cacheHitPct = 0;

  friend bool operator==(const LiveReport&, const LiveReport&) = default;
};

// The signals of live_signals.h for the session at now (ms since the Unix epoch).
[[nodiscard]] LiveReport liveReport(const LiveSession& session, std::int64_t now);

}  // namespace tallywise
