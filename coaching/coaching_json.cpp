#include "coaching_json.h"

namespace tallywise {

void writeJson(JsonWriter& w, const Finding& finding) {
  w.beginObject();
  w.key("ruleId");
  w.value(finding.ruleId);
  w.key("ruleName");
  w.value(finding.ruleName);
  w.key("severity");
  w.value(severityName(finding.severity));
  w.key("sessionPaths");
  writeJson(w, finding.sessionPaths);
  w.key("what");
  w.value(finding.what);
  w.key("why");
  w.value(finding.why);
  w.key("fix");
  w.value(finding.fix);
  w.key("wastedTokens");
  w.value(finding.wastedTokens);
  w.endObject();
}

void writeJson(JsonWriter& w, const WeekTotals& totals) {
  w.beginObject();
  w.key("thisWeekTokens");
  w.value(totals.thisWeekTokens);
  w.key("lastWeekTokens");
  w.value(totals.lastWeekTokens);
  w.key("thisWeekCostUsd");
  w.value(totals.thisWeekCostUsd);
  w.endObject();
}

void writeJson(JsonWriter& w, const DailyUsage& series) {
  w.beginObject();
  w.key("entries");
  w.beginArray();
  for (const DailyUsageEntry& entry : series.entries) {
    w.beginObject();
    w.key("label");
    w.value(entry.label);
    w.key("tokens");
    w.value(entry.tokens);
    w.endObject();
  }
  w.endArray();
  w.key("max");
  w.value(series.max);
  w.endObject();
}

}  // namespace tallywise
