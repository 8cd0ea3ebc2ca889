// The dollar estimate shown next to a finding's wasted tokens.
#pragma once

#include "records.h"

namespace tallywise {

// wastedTokens priced at the uncached input rate of the first row whose match is exactly
// "opus" (5 dollars per million tokens when the list has none), whatever models the sessions
// used. US dollars, not rounded.
[[nodiscard]] double wasteCostUsd(double wastedTokens, const ModelList& models);

}  // namespace tallywise
