// Building and adding token usage records.
#pragma once

#include "records.h"

namespace tallywise {

// All six counters 0.
[[nodiscard]] TokenUsage emptyUsage();

// The field-by-field sum of a and b; neither argument changes.
[[nodiscard]] TokenUsage addUsage(const TokenUsage& a, const TokenUsage& b);

// The tokens one call sent, input + cacheRead + cacheWrite: its context, output not included.
[[nodiscard]] double promptTokens(const TokenUsage& call);

// cacheRead / (cacheRead + cacheWrite): the share of cached input that was read rather than
// written; 1 when there was none.
[[nodiscard]] double cacheHitRatio(const TokenUsage& usage);

}  // namespace tallywise
