// Model rows, the built-in catalog, and the rules that turn tokens into dollars and a model id
// into a context window. Prices are US dollars per million tokens; windows are tokens.
#pragma once

#include <string_view>

#include "records.h"

namespace tallywise {

// A fresh copy of the built-in catalog: 34 rows, specific ids before bare family words; the
// models whose published pricing has a long-context tier carry its rates.
[[nodiscard]] ModelList builtInCatalog();

// The row for ids no row matches: "Unknown model", a 200,000-token window, every price 0.
[[nodiscard]] ModelPrice fallbackModel();

// The row for a model id: the first row whose non-empty match occurs in the lower-cased id (the
// fallback row when none does). A window suffix in the id ("[1m]", "[200k]": digits times
// 1,000,000 or 1,000) replaces the row's contextWindow in the returned copy.
[[nodiscard]] ModelPrice matchModel(std::string_view modelId, const ModelList& models);

// The window a session is measured against: its model's window, or, once the peak context
// outgrows it, the first step of 200k, 500k, 1M, 2M tokens that holds the peak (the peak itself
// beyond 2M).
[[nodiscard]] double effectiveContextWindow(double contextWindow, double peakContextTokens);

// Dollars for a usage at a row. Cache writes are priced only through their 5m/1h split, so a
// cacheWrite total reported without the split costs nothing. Not rounded.
[[nodiscard]] double usageCost(const TokenUsage& usage, const ModelPrice& row);

// Dollars for one API call at a row: usageCost, unless the row has long-context rates and the
// call's prompt is over their threshold, when the whole call is billed at those rates. Only a
// single call may be priced this way; a sum of calls says nothing of any one prompt.
[[nodiscard]] double callCost(const TokenUsage& call, const ModelPrice& row);

// input + output + cacheRead + cacheWrite (the 5m/1h parts are inside cacheWrite already).
[[nodiscard]] double tokenTotal(const TokenUsage& usage);

}  // namespace tallywise
