#include "live_report.h"

#include "coaching_json.h"

namespace tallywise {

LiveReport liveReport(const LiveSession& session, std::int64_t now) {
  return {contextFill(session),        cacheTimeLeftMs(session, now),
          cacheTemperature(session, now), liveNudges(session, now),
          liveSessionFindings(session), cacheHitPct(session)};
}

void writeJson(JsonWriter& w, const LiveReport& report) {
  w.beginObject();
  w.key("contextFill");
  w.value(report.contextFill);
  w.key("cacheTimeLeftMs");
  w.value(report.cacheTimeLeftMs);
  w.key("temperature");
  w.value(temperatureName(report.temperature));
  w.key("nudges");
  writeJson(w, report.nudges);
  w.key("findings");
  writeJson(w, report.findings);
  w.key("cacheHitPct");
  w.value(report.cacheHitPct);
  w.endObject();
}

}  // namespace tallywise
