// A transcript file named on the command line, as the history scan would see it: its listing
// entry and its parse result, read where it lies as the app's native analysis reads it.
#pragma once

#include <string>

#include "records.h"
#include "result.h"

namespace tallywise {

// The listing entry of the file at `path`: path as given, project and session id read from it
// (transcript_path.h), size and time from the file. Fails with "path: reason".
Result<TranscriptInfo> transcriptEntry(const std::string& path);

struct TranscriptFile {
  TranscriptInfo info;
  ParsedTranscript parsed;
};

// The file's entry and parse result. Fails with "path: reason".
Result<TranscriptFile> readTranscriptFile(const std::string& path);

}  // namespace tallywise
