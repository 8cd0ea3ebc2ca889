#include "transcript_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "file_time.h"
#include "transcript_analysis.h"
#include "transcript_path.h"

namespace tallywise {

Result<TranscriptInfo> transcriptEntry(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return Failure{path + ": " + std::strerror(errno)};
  // The project is read from the absolute path, so a file named relative to its own folder
  // still has one.
  std::error_code ignored;
  TranscriptInfo info;
  info.path = path;
  info.project = projectFromPath(std::filesystem::absolute(path, ignored).string());
  info.sessionId = sessionIdFromPath(path);
  info.size = static_cast<std::uint64_t>(status.st_size);
  info.mtimeMs = millisecondsSinceEpoch(status.st_mtim);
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
