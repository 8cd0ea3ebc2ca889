// The engine's exports: the built-in catalog, the thresholds and the analysis key.
#include <concepts>
#include <cstdint>
#include <type_traits>

#include "bridge.h"
#include "inputs.h"
#include "model_catalog.h"
#include "record_json.h"
#include "json_writer.h"
#include "session_summary.h"

namespace tallywise::wasm {

// The analysis key's shape.
template <class R, class Visit>
  requires std::same_as<std::remove_const_t<R>, Analysis>
void visitMembers(R& a, Visit&& visit) {
  visit("summaryVersion", kSummaryVersion);
  visit("models", a.models);
  visit("config", a.config);
}

}  // namespace tallywise::wasm

using namespace tallywise;
TW_EXPORT("tw_built_in_models") std::int32_t tw_built_in_models() {
  return wasm::succeed(toJson(builtInCatalog()));
}

TW_EXPORT("tw_coach_config") std::int32_t tw_coach_config() {
  return wasm::succeed(toJson(CoachConfig{}));
}

// The compact JSON of {"summaryVersion": n, "models": [...], "config": {...}}: any change of a
// price, a window, a row, the row order, a threshold or of what summaries hold changes it.
TW_EXPORT("tw_analysis_key")
std::int32_t tw_analysis_key(const char* models, std::size_t modelsSize, const char* config,
                             std::size_t configSize) {
  Result<wasm::Analysis> analysis = wasm::readAnalysis(models, modelsSize, config, configSize);
  if (!analysis.ok()) return wasm::fail(analysis.error());
  return wasm::succeed(toJson(analysis.value()));
}

// Per summary of the list, in order, the summary repricedSummary makes under the model list,
// or null where the summary does not hold what that takes.
TW_EXPORT("tw_reprice_summaries")
std::int32_t tw_reprice_summaries(const char* summaries, std::size_t summariesSize, const char* models,
                                  std::size_t modelsSize) {
  Result<std::vector<SessionSummary>> list =
      wasm::readInput(summaries, summariesSize, "summaries", readRecordList<SessionSummary>);
  if (!list.ok()) return wasm::fail(list.error());
  Result<ModelList> rows = wasm::readInput(models, modelsSize, "model list", readRecordList<ModelPrice>);
  if (!rows.ok()) return wasm::fail(rows.error());
  JsonWriter w;
  w.beginArray();
  for (const SessionSummary& summary : list.value()) {
    if (const std::optional<SessionSummary> repriced = repricedSummary(summary, rows.value())) {
      writeJsonValue(w, *repriced);
    } else {
      w.null();
    }
  }
  w.endArray();
  return wasm::succeed(w.take());
}
