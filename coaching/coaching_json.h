// The coaching records as JSON, members in record order, written with the engine's JsonWriter
// so that native tools and engine.wasm write the same bytes the page's JSON.stringify would.
#pragma once

#include <string_view>

#include "daily_usage.h"
#include "finding.h"
#include "json_writer.h"
#include "record_json.h"  // lists of records: writeJson(w, std::vector<Finding>{...})
#include "week_usage.h"

namespace tallywise {

// {"ruleId","ruleName","severity","sessionPaths","what","why","fix","wastedTokens"}
void writeJson(JsonWriter& w, const Finding& finding);
// {"thisWeekTokens","lastWeekTokens","thisWeekCostUsd"}
void writeJson(JsonWriter& w, const WeekTotals& totals);
// {"label","tokens"}
void writeJson(JsonWriter& w, const DailyUsageEntry& entry);
// {"entries":[...],"max"}
void writeJson(JsonWriter& w, const DailyUsage& series);

// One object member: its name, then its value, written by JsonWriter::value where it takes
// the type and by writeJson otherwise (records and lists of them).
template <class T>
void writeMember(JsonWriter& w, std::string_view name, const T& value) {
  w.key(name);
  if constexpr (requires { w.value(value); }) {
    w.value(value);
  } else {
    writeJson(w, value);
  }
}

}  // namespace tallywise
