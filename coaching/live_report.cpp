#include "live_report.h"

#include "coaching_json.h"

namespace tallywise {

LiveReport liveReport(const LiveSession& session, std::int64_t now) {
  return {contextFill(session),     cacheTimeLeftMs(session, now), cacheTemperature(session, now),
          liveNudges(session, now), liveSessionFindings(session),  cacheHitPct(session)};
}

void writeJson(JsonWriter& w, const LiveReport& report) {
  w.beginObject();
  writeMember(w, "contextFill", report.contextFill);
  writeMember(w, "cacheTimeLeftMs", report.cacheTimeLeftMs);
  writeMember(w, "temperature", temperatureName(report.temperature));
  writeMember(w, "nudges", report.nudges);
  writeMember(w, "findings", report.findings);
  writeMember(w, "cacheHitPct", report.cacheHitPct);
  w.endObject();
}

}  // namespace tallywise
