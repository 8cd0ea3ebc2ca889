#include "transcript_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "read_transcript.h"

namespace tallywise {

namespace {

// Whole milliseconds since the epoch, truncated; 0 before it (as the listing reports times).
std::uint64_t millisecondsSinceEpoch(const timespec& t) {
  if (t.tv_sec < 0) return 0;
  return static_cast<std::uint64_t>(t.tv_sec) * 1000 +
         static_cast<std::uint64_t>(t.tv_nsec) / 1'000'000;
}

}  // namespace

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
  std::error_code ignored;
  const std::filesystem::path file(path);
  out.info.path = path;
  out.info.project = std::filesystem::absolute(file, ignored).parent_path().filename().string();
  out.info.sessionId = file.stem().string();
  out.info.size = static_cast<std::uint64_t>(status.st_size);
  out.info.mtimeMs = millisecondsSinceEpoch(status.st_mtim);
  out.content = std::move(chunk).value().content;
  return true;
}

}  // namespace tallywise
