// The engine's analysis of transcript files, read where they lie: the same records engine.wasm
// computes from read_from's text, without carrying the text anywhere.
#pragma once

#include <string>
#include <vector>

#include "open_transcript.h"
#include "records.h"
#include "result.h"

namespace tallywise {

class ParseAhead;

// The parse result of the whole of `file` (opened by openTranscript, or openRegularFile for a
// file the user names), read in pieces of complete lines, so memory holds its events and one
// piece. Fails with the text read_from gives for a failed read. Any thread.
Result<ParsedTranscript> parseTranscriptFile(const OpenFile& file);

// The turns of the transcript at `path` under the projects root `root`, as the page assembles
// them from read_from's text at offset 0, the file opened as read_from opens it (openTranscript);
// fails with read_from's error text for that path. Memory holds the events and one piece, not
// the text. Any thread.
Result<std::vector<Turn>> transcriptTurns(const std::string& root, const std::string& path);

// The summary of `entry`'s transcript as the history scan builds it from read_from's text at
// offset 0, read from `file`. Any thread.
Result<SessionSummary> summarizeTranscriptFile(const OpenFile& file, const TranscriptInfo& entry,
                                               const ModelList& models, const CoachConfig& config);

// The summaries of the listed transcripts under the projects root `root`, in the order given,
// over all cores, each opened as read_from opens it (openTranscript); an entry whose open or
// read fails gets read_from's error text for that path instead. Memory stays bounded by a piece and a parse result per
// core, whatever the files' sizes. A file `ahead` parsed already is not read again. Any thread.
std::vector<Result<SessionSummary>> summarizeListedTranscripts(const std::string& root,
                                                               const std::vector<TranscriptInfo>& entries,
                                                               const ModelList& models, const CoachConfig& config,
                                                               ParseAhead* ahead = nullptr);

}  // namespace tallywise
