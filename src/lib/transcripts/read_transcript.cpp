#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "os_error.h"
#include "read_transcript.h"
#include "utf8.h"

namespace tallywise {
namespace {

// Reads into [data, data + size) until it is full or the file ends; the count read, or -1.
ssize_t readFully(int fd, char* data, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size) {
    const ssize_t got = read(fd, data + filled, size - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(filled);
}

}  // namespace

Result<ReadChunk> readTranscriptFrom(const OpenFile& file, std::uint64_t offset) {
  struct stat status {};
  if (fstat(file.fd(), &status) != 0) return Failure{describeOsError(lastOsError())};
  const auto length = static_cast<std::uint64_t>(status.st_size);
  // Nothing lies at or past the end, however far past: answered without positioning, which
  // the system refuses beyond its largest file size (2^62, say) or beyond off_t (2^63 and up).
  if (offset >= length) return ReadChunk{"", offset};
  if (lseek(file.fd(), static_cast<off_t>(offset), SEEK_SET) < 0) return Failure{describeOsError(lastOsError())};

  const std::uint64_t measured = length - offset;
  if (measured > kReadLimitBytes) return Failure{kReadTooLarge};
  std::string bytes(measured, '\0');
  ssize_t got = readFully(file.fd(), bytes.data(), bytes.size());
  if (got < 0) return Failure{describeOsError(lastOsError())};
  std::size_t filled = static_cast<std::size_t>(got);
  // The file may have grown since it was measured: read on to its end as it is now. A probe
  // is what finds the end without allocating beyond the measured length.
  if (filled == bytes.size()) {
    char probe[64 * 1024];
    while ((got = readFully(file.fd(), probe, sizeof probe)) > 0) {
      if (bytes.size() + static_cast<std::size_t>(got) > kReadLimitBytes) return Failure{kReadTooLarge};
      bytes.append(probe, static_cast<std::size_t>(got));
    }
    if (got < 0) return Failure{describeOsError(lastOsError())};
    filled = bytes.size();
  }
  bytes.resize(filled);
  return ReadChunk{decodeUtf8Lossy(std::move(bytes)), offset + filled};
}

}  // namespace tallywise
