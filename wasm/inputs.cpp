#include "inputs.h"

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

}  // namespace tallywise::wasm
