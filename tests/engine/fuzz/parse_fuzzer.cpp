// libFuzzer target: any bytes through the whole analysis (parse, assemble, summarise, write),
// under AddressSanitizer and UBSan. Beyond "no crash, no read out of bounds" it checks that
// parsing the text in two pieces cut after a line feed gives the same result as the whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "json_value.h"
#include "model_catalog.h"
#include "record_json.h"
#include "session_summary.h"
#include "transcript_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tallywise;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ParsedTranscript whole = parseTranscript(text);
  const SessionSummary summary = summarizeTranscript({}, whole, builtInCatalog(), CoachConfig{});
  if (toJson(summary).empty()) std::abort();

  const std::size_t cut = text.find('\n', size / 2);
  if (cut != std::string_view::npos) {
    ParsedTranscript pieces;
    parseTranscriptInto(text.substr(0, cut + 1), pieces);
    parseTranscriptInto(text.substr(cut + 1), pieces);
    if (!(pieces == whole)) std::abort();
  }

  // The record reader takes the page's JSON; any text must leave it intact too, and it must
  // take for JSON exactly what the tree parser (and so JSON.parse) takes.
  const bool json = parseJson(text).ok();
  const Result<SessionSummary> summaryRead = readRecord<SessionSummary>(text);
  const Result<ModelList> listRead = readRecordList<ModelPrice>(text);
  if ((summaryRead.ok() || summaryRead.error() != "not valid JSON") != json) std::abort();
  if ((listRead.ok() || listRead.error() != "not valid JSON") != json) std::abort();
  return 0;
}
