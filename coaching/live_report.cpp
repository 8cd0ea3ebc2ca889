#include "live_report.h"

namespace tallywise {

LiveReport liveReport(const LiveSession& session, std::int64_t now) {
  return {contextFill(session),     cacheTimeLeftMs(session, now), cacheTemperature(session, now),
          liveNudges(session, now), liveSessionFindings(session),  cacheHitPct(session)};
}

}  // namespace tallywise
