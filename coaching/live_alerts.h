// Desktop notifications about live sessions: a prompt cache about to expire and a context
// window nearly full, each said once per crossing, so a user away from the window still hears
// of them in time.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "live_session.h"

namespace tallywise {

enum class LiveAlertKind { cacheExpiring, contextFull };

struct LiveAlert {
  LiveAlertKind kind = LiveAlertKind::cacheExpiring;
  std::string path;   // the session's transcript
  std::string title;  // "Cache expires in 1 minute — <project>", "Context 90% full — <project>"
  std::string body;   // what to do about it

  friend bool operator==(const LiveAlert&, const LiveAlert&) = default;
};

// What has been said of one session.
struct AlertsSaid {
  // The lastActivityTs whose cache expiry was announced: the next activity warms a new cache,
  // which may be announced again.
  std::optional<std::int64_t> cacheFor;
  // The context has been announced as full and has not dropped back under the line since.
  bool contextFull = false;
};

// By transcript path; only sessions of the latest list are kept, so it stays as small as it.
using AlertMemory = std::map<std::string, AlertsSaid>;

struct AlertCheck {
  std::vector<LiveAlert> due;
  // When the next cache alert falls due if nothing changes before (ms since the Unix epoch).
  std::optional<std::int64_t> nextCheckMs;
};

// How long before its expiry a cache is announced, and how recent the session's last activity
// must be for it: a session left for longer is not being worked on.
inline constexpr std::int64_t kCacheAlertLeadMs = 60'000;
inline constexpr std::int64_t kCacheAlertRecentMs = 1'800'000;
// Past this fill the context is announced.
inline constexpr double kContextAlertFill = 0.9;

// The alerts due at `now` (ms since the Unix epoch) for the main sessions of `sessions` (the
// live list; subagents are Claude's to manage, not the user's): a cache still warm, at most
// kCacheAlertLeadMs from expiry, of a session active in the last kCacheAlertRecentMs; a context
// fill above kContextAlertFill. Each once: `memory` records what was said and is updated.
[[nodiscard]] AlertCheck checkAlerts(const std::vector<LiveSession>& sessions, std::int64_t now, AlertMemory& memory);

}  // namespace tallywise
