#include "transcript_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "file_time.h"
#include "read_transcript.h"
#include "transcript_path.h"

namespace tallywise {

bool readTranscriptFile(const std::string& path, TranscriptFile& out, std::string& error) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  Result<ReadChunk> chunk = readTranscriptFrom(path, 0);
  if (!chunk.ok()) {
    error = path + ": " + chunk.error();
    return false;
  }
  // The project is read from the absolute path, so a file named relative to its own folder
  // still has one.
  std::error_code ignored;
  out.info.path = path;
  out.info.project = projectFromPath(std::filesystem::absolute(path, ignored).string());
  out.info.sessionId = sessionIdFromPath(path);
  out.info.size = static_cast<std::uint64_t>(status.st_size);
  out.info.mtimeMs = millisecondsSinceEpoch(status.st_mtim);
  out.content = std::move(chunk).value().content;
  return true;
}

}  // namespace tallywise
