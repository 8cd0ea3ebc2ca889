#include "transcript_file.h"

#include <filesystem>

#include "file_time.h"
#include "transcript_analysis.h"
#include "transcript_path.h"

namespace tallywise {

Result<TranscriptInfo> transcriptEntry(const std::string& path) {
  const Result<FileFacts> facts = fileFacts(path);
  if (!facts.ok()) return Failure{path + ": " + facts.error()};
  // The project is read from the absolute path, so a file named relative to its own folder
  // still has one.
  std::error_code ignored;
  TranscriptInfo info;
  info.path = path;
  info.project = projectFromPath(std::filesystem::absolute(path, ignored).lexically_normal().string());
  info.sessionId = sessionIdFromPath(path);
  info.size = facts.value().size;
  info.mtimeMs = facts.value().mtimeMs;
  return info;
}

Result<TranscriptFile> readTranscriptFile(const std::string& path) {
  Result<TranscriptInfo> entry = transcriptEntry(path);
  if (!entry.ok()) return Failure{entry.error()};
  const Result<OpenFile> file = openRegularFile(path);
  if (!file.ok()) return Failure{path + ": " + file.error()};
  Result<ParsedTranscript> parsed = parseTranscriptFile(file.value());
  if (!parsed.ok()) return Failure{path + ": " + parsed.error()};
  return TranscriptFile{std::move(entry).value(), std::move(parsed).value()};
}

}  // namespace tallywise
