/*
 * Turns transcript files into parsed events, turns or summaries, with failures returned as Result
 * values. A file is opened, read piece by piece into one ParsedTranscript, and that record then
 * feeds either turn assembly or the summary. The batch function runs one such chain per entry on
 * the shared analysis threads, first trying to take a parse made ahead. Each stage catches its own
 * failed allocation, because a job on those threads must not throw.
 */
#include "transcript_analysis.h"

#include <new>

#include "all_cores.h"
#include "out_of_memory.h"
#include "parse_ahead.h"
#include "session_summary.h"
#include "transcript_parser.h"
#include "transcript_pieces.h"
#include "turns.h"

namespace tallywise {

Result<ParsedTranscript> parseTranscriptFile(const OpenFile& file) {
  // A failed allocation must not unwind through the worker threads: it costs this file only.
  try {
    ParsedTranscript parsed;
    // Every piece is parsed into the same record, so events accumulate across pieces; of the
    // read's own result only the error is used.
    Result<std::uint64_t> read = readTranscriptPieces(file, [&](std::string_view piece) { parseTranscriptInto(piece, parsed); });
    if (!read.ok()) return Failure{read.error()};
    return parsed;
  } catch (const std::bad_alloc&) {
    return Failure{kOutOfMemory};
  }
}

Result<std::vector<Turn>> transcriptTurns(const std::string& root, const std::string& path) {
  const Result<OpenFile> file = openTranscript(root, path);
  if (!file.ok()) return Failure{file.error()};
  Result<ParsedTranscript> parsed = parseTranscriptFile(file.value());
  if (!parsed.ok()) return Failure{parsed.error()};
  try {
    // This allocates after parseTranscriptFile's own catch has ended, so it needs one of its own.
    return assembleTurns(parsed.value().events);
  } catch (const std::bad_alloc&) {
    return Failure{kOutOfMemory};
  }
}

namespace {

Result<SessionSummary> summarizeParsed(const TranscriptInfo& entry, const ParsedTranscript& parsed,
                                       const ModelList& models, const CoachConfig& config) {
  try {
    return summarizeTranscript(entry, parsed, models, config);
  } catch (const std::bad_alloc&) {
    return Failure{kOutOfMemory};
  }
}

}  // namespace

Result<SessionSummary> summarizeTranscriptFile(const OpenFile& file, const TranscriptInfo& entry,
                                               const ModelList& models, const CoachConfig& config) {
  Result<ParsedTranscript> parsed = parseTranscriptFile(file);
  if (!parsed.ok()) return Failure{parsed.error()};
  return summarizeParsed(entry, parsed.value(), models, config);
}

std::vector<Result<SessionSummary>> summarizeListedTranscripts(const std::string& root,
                                                               const std::vector<TranscriptInfo>& entries,
                                                               const ModelList& models, const CoachConfig& config,
                                                               ParseAhead* ahead) {
  return mapOnAllCores<Result<SessionSummary>>(entries.size(), [&](std::size_t i) -> Result<SessionSummary> {
    if (ahead != nullptr) {
      // A parse whose listed size or time differs from this entry's comes back as nothing, and the
      // job then reads the file itself: parsed ahead at 400 bytes but now listed at 500, it is
      // read again.
      if (std::optional<ParsedTranscript> parsed = ahead->take(entries[i])) {
        return summarizeParsed(entries[i], *parsed, models, config);
      }
    }
    const Result<OpenFile> file = openTranscript(root, entries[i].path);
    if (!file.ok()) return Failure{file.error()};
    return summarizeTranscriptFile(file.value(), entries[i], models, config);
  });
}

}  // namespace tallywise
