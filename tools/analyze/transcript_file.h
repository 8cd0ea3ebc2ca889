// A transcript file named on the command line, as the history scan would see it: its listing
// entry and its text, read and decoded exactly as the host's read_from does.
#pragma once

#include <string>

#include "records.h"

namespace tallywise {

struct TranscriptFile {
  TranscriptInfo info;  // path as given, project and session id read from it (transcript_path.h)
  std::string content;
};

// False with a one-line reason in `error` when the file cannot be read.
[[nodiscard]] bool readTranscriptFile(const std::string& path, TranscriptFile& out,
                                      std::string& error);

}  // namespace tallywise
