// The live coaching signals of one followed session: how full its context is, how long its
// prompt cache stays warm, what to do right now, and which rules it already breaks. Everything
// is recomputed from the session and the clock; now is ms since the Unix epoch.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "finding.h"
#include "live_session.h"

namespace tallywise {

enum class CacheTemperature { warm, cooling, cold };

// "warm", "cooling" or "cold".
[[nodiscard]] std::string_view temperatureName(CacheTemperature temperature);

// The last turn's context tokens over the session's window: 0 without turns (or with a window
// of 0), otherwise from 0 up to 1, since the window is at least the session's peak context.
[[nodiscard]] double contextFill(const LiveSession& session);

// Whole ms the prompt cache stays warm: its lifetime minus the idle time since the newest
// transcript event, at least 0. The lifetime is an hour when the last turn's one-hour cache
// writes exceed its five-minute ones, else 5 minutes. A lastActivityTs in the future gives more.
[[nodiscard]] std::int64_t cacheTimeLeftMs(const LiveSession& session, std::int64_t now);

// "cold" with no time left, "cooling" under 90 seconds left, "warm" otherwise.
[[nodiscard]] CacheTemperature cacheTemperature(const LiveSession& session, std::int64_t now);

// Up to three texts in the order context, cache, mega-paste; empty for a session without turns.
[[nodiscard]] std::vector<std::string> liveNudges(const LiveSession& session, std::int64_t now);

// The registry's findings over the session alone that name it (the history-wide ones dropped),
// most wasteful first.
[[nodiscard]] std::vector<Finding> liveSessionFindings(const LiveSession& session);

// The summary's cache hit ratio as a whole percentage, halves up (0.125 gives 13).
[[nodiscard]] double cacheHitPct(const LiveSession& session);

}  // namespace tallywise
