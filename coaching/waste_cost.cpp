#include "waste_cost.h"

#include <algorithm>

namespace tallywise {

namespace {
constexpr double kFallbackPerMTok = 5;  // the Opus alias's input price in the built-in catalog
constexpr double kTokensPerMillion = 1'000'000;
}  // namespace

double wasteCostUsd(double wastedTokens, const ModelList& models) {
  const auto opus = std::find_if(models.begin(), models.end(),
                                 [](const ModelPrice& row) { return row.match == "opus"; });
  const double perMTok = opus == models.end() ? kFallbackPerMTok : opus->inputPerMTok;
  return wastedTokens * perMTok / kTokensPerMillion;
}

}  // namespace tallywise
