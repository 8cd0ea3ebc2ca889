// The engine's exports: transcripts fed in pieces of complete lines, then read back as the
// parse result, the turns or the session summary; the built-in catalog, the thresholds and the
// analysis key.
#include <concepts>
#include <cstdint>
#include <type_traits>

#include "bridge.h"
#include "inputs.h"
#include "model_catalog.h"
#include "record_json.h"
#include "session_summary.h"
#include "transcript_parser.h"
#include "turns.h"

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
using wasm::TranscriptFeed;

TW_EXPORT("tw_transcript_open") TranscriptFeed* tw_transcript_open() { return new TranscriptFeed; }

TW_EXPORT("tw_transcript_close") void tw_transcript_close(TranscriptFeed* feed) { delete feed; }

// (data, size) is a run of complete lines: a piece cut just after a line feed, or the end of
// the text.
TW_EXPORT("tw_transcript_feed")
void tw_transcript_feed(TranscriptFeed* feed, const char* data, std::size_t size) {
  parseTranscriptInto(wasm::input(data, size), feed->parsed);
}

TW_EXPORT("tw_transcript_parsed") std::int32_t tw_transcript_parsed(const TranscriptFeed* feed) {
  return wasm::succeed(toJson(feed->parsed));
}

TW_EXPORT("tw_transcript_turns") std::int32_t tw_transcript_turns(const TranscriptFeed* feed) {
  return wasm::succeed(toJson(assembleTurns(feed->parsed.events)));
}

// The inputs are a TranscriptInfo, a model list and a CoachConfig, each as JSON.
TW_EXPORT("tw_transcript_summary")
std::int32_t tw_transcript_summary(const TranscriptFeed* feed, const char* info,
                                   std::size_t infoSize, const char* models,
                                   std::size_t modelsSize, const char* config,
                                   std::size_t configSize) {
  Result<TranscriptInfo> entry =
      wasm::readInput(info, infoSize, "listing entry", readRecord<TranscriptInfo>);
  if (!entry.ok()) return wasm::fail(entry.error());
  Result<wasm::Analysis> analysis = wasm::readAnalysis(models, modelsSize, config, configSize);
  if (!analysis.ok()) return wasm::fail(analysis.error());
  return wasm::succeed(toJson(summarizeTranscript(entry.value(), feed->parsed,
                                                  analysis.value().models, analysis.value().config)));
}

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
