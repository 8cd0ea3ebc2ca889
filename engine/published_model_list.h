// The form of the maker's published model list, checked before a fetched or stored document
// may replace the prices the page analyses with. A document either passes whole or not at all:
// one bad row rejects it, so a half-broken publication never mixes with good rows.
#pragma once

#include "json_value.h"

namespace tallywise {

// A model row: `match` and `name` texts (an empty match is allowed; it never matches), a
// `contextWindow` that is a whole number from 1 to 2^53 - 1, and the five prices
// (`inputPerMTok`, `outputPerMTok`, `cacheWrite5mPerMTok`, `cacheWrite1hPerMTok`,
// `cacheReadPerMTok`) each a finite number of 0 or more, and a `longContext` that is absent,
// null, or an object of a `thresholdTokens` (a whole number like the window) and the five
// prices. Other members are allowed.
[[nodiscard]] bool isValidModelPrice(const JsonValue& row);

// A published document: an object whose `version` is a whole number from 1 to 2^53 - 1 and
// whose `models` is a non-empty array of valid rows. Other members are allowed. The version is
// checked for form only; no version is ever compared with another.
[[nodiscard]] bool isValidPublishedModelList(const JsonValue& document);

}  // namespace tallywise
