// The listing behind `list_transcripts`.
#pragma once

#include <string>
#include <vector>

#include "records.h"

namespace tallywise {

// One TranscriptInfo per transcript of `root`: each one lying directly inside a project folder,
// and each subagent's transcript below a session's "subagents" folder
// (<project>/<session>/subagents/**, a few levels deep), which the history counts in that
// session. Links are followed for the folder and regular-file tests; a link by a transcript's
// name that dangles or loops is listed with size 0, so the scan reports it. Entries come in the order
// the file system delivers them, unsorted, duplicates kept. Never fails: a missing or
// unreadable root gives an empty list, and an unreadable folder or entry drops only itself.
// Texts are converted to UTF-8 lossily; `path` is the root and the folders down to the file
// joined with kPathSeparator, `project` the project folder's name, `sessionId` the file's
// stem. Size and modification time come from one status query per transcript (on Windows from
// the folder's listing, a link's from its file); no transcript is opened. Any thread.
std::vector<TranscriptInfo> listTranscripts(const std::string& root);

}  // namespace tallywise
