// The coaching records as JSON, members in record order, written with the engine's JsonWriter
// so that native tools and engine.wasm write the same bytes the page's JSON.stringify would.
#pragma once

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
// {"entries":[{"label","tokens"}, ...],"max"}
void writeJson(JsonWriter& w, const DailyUsage& series);

}  // namespace tallywise
