#include "inputs.h"

#include <cmath>
#include <utility>

#include "bridge.h"
#include "record_json.h"

namespace tallywise::wasm {

Result<Analysis> readAnalysis(const char* models, std::size_t modelsSize, const char* config,
                              std::size_t configSize) {
  Result<ModelList> list = readInput(models, modelsSize, "model list", readRecordList<ModelPrice>);
  if (!list.ok()) return Failure{list.error()};
  Result<CoachConfig> thresholds =
      readInput(config, configSize, "coach config", readRecord<CoachConfig>);
  if (!thresholds.ok()) return Failure{thresholds.error()};
  return Analysis{std::move(list).value(), thresholds.value()};
}

std::int64_t wholeNumber(double value) {
  constexpr double kLimit = 9e18;  // inside int64
  return std::isfinite(value) && std::fabs(value) < kLimit ? static_cast<std::int64_t>(value) : 0;
}

}  // namespace tallywise::wasm
