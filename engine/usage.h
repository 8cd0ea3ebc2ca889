// Building and adding token usage records.
#pragma once

#include "records.h"

namespace tallywise {

// All six counters 0.
[[nodiscard]] TokenUsage emptyUsage();

// The field-by-field sum of a and b; neither argument changes.
[[nodiscard]] TokenUsage addUsage(const TokenUsage& a, const TokenUsage& b);

}  // namespace tallywise
