// The listing behind `list_transcripts`.
#pragma once

#include <string>
#include <vector>

#include "records.h"

namespace tallywise {

// One TranscriptInfo per transcript lying directly inside a project folder of `root`: exactly
// two levels are walked (project folders, then their files), links are followed for the
// folder and regular-file tests, and nothing deeper (no "subagents" folder) is visited.
// Entries come in the order the file system delivers them, unsorted, duplicates kept.
// Never fails: a missing or unreadable root gives an empty list, and an unreadable project or
// entry drops only itself. Texts are converted to UTF-8 lossily; `path` is
// root + "/" + project + "/" + file name. Size and modification time come from one status
// query per entry; no transcript is opened. Any thread.
std::vector<TranscriptInfo> listTranscripts(const std::string& root);

}  // namespace tallywise
