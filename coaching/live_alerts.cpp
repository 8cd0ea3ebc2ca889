#include "live_alerts.h"

#include <algorithm>

#include "live_signals.h"

namespace tallywise {
namespace {

constexpr char kDash[] = " \u2014 ";

LiveAlert cacheAlert(const LiveSession& session) {
  std::string title = "Cache expires in 1 minute";
  title += kDash;
  title += session.project;
  return {LiveAlertKind::cacheExpiring, session.path, std::move(title),
          "Send your next message soon, or it re-writes the cache at full price."};
}

LiveAlert contextAlert(const LiveSession& session) {
  std::string title = "Context 90% full";
  title += kDash;
  title += session.project;
  return {LiveAlertKind::contextFull, session.path, std::move(title),
          "Run /compact at the next natural break, before every turn costs peak price."};
}

}  // namespace

AlertCheck checkAlerts(const std::vector<LiveSession>& sessions, std::int64_t now, AlertMemory& memory) {
  AlertCheck check;
  AlertMemory kept;
  for (const LiveSession& session : sessions) {
    if (session.isSubagent) continue;
    AlertsSaid said = memory[session.path];

    const bool full = contextFill(session) > kContextAlertFill;
    if (full && !said.contextFull) check.due.push_back(contextAlert(session));
    said.contextFull = full;

    const std::int64_t left = cacheTimeLeftMs(session, now);
    const bool recent = now - session.lastActivityTs <= kCacheAlertRecentMs;
    if (left > 0 && recent && said.cacheFor != session.lastActivityTs) {
      if (left <= kCacheAlertLeadMs) {
        check.due.push_back(cacheAlert(session));
        said.cacheFor = session.lastActivityTs;
      } else {
        const std::int64_t at = now + (left - kCacheAlertLeadMs);
        check.nextCheckMs = std::min(check.nextCheckMs.value_or(at), at);
      }
    }
    kept[session.path] = said;
  }
  memory = std::move(kept);
  return check;
}

}  // namespace tallywise
