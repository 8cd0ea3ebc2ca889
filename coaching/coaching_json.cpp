#include "coaching_json.h"

namespace tallywise {

void writeJson(JsonWriter& w, const Finding& finding) {
  w.beginObject();
  writeMember(w, "ruleId", finding.ruleId);
  writeMember(w, "ruleName", finding.ruleName);
  writeMember(w, "severity", severityName(finding.severity));
  writeMember(w, "sessionPaths", finding.sessionPaths);
  writeMember(w, "what", finding.what);
  writeMember(w, "why", finding.why);
  writeMember(w, "fix", finding.fix);
  writeMember(w, "wastedTokens", finding.wastedTokens);
  w.endObject();
}

void writeJson(JsonWriter& w, const WeekTotals& totals) {
  w.beginObject();
  writeMember(w, "thisWeekTokens", totals.thisWeekTokens);
  writeMember(w, "lastWeekTokens", totals.lastWeekTokens);
  writeMember(w, "thisWeekCostUsd", totals.thisWeekCostUsd);
  w.endObject();
}

void writeJson(JsonWriter& w, const DailyUsageEntry& entry) {
  w.beginObject();
  writeMember(w, "label", entry.label);
  writeMember(w, "tokens", entry.tokens);
  w.endObject();
}

void writeJson(JsonWriter& w, const DailyUsage& series) {
  w.beginObject();
  writeMember(w, "entries", series.entries);
  writeMember(w, "max", series.max);
  w.endObject();
}

}  // namespace tallywise
