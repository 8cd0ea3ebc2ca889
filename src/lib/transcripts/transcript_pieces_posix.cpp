#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "os_error.h"
#include "transcript_pieces.h"
#include "utf8.h"

namespace tallywise {
namespace {

void handOut(std::string_view bytes, const std::function<void(std::string_view)>& piece) {
  if (bytes.empty()) return;
  if (isWellFormedUtf8(bytes)) return piece(bytes);
  piece(decodeUtf8Lossy(std::string(bytes)));
}

// The first size of the buffer: a piece, or the whole file and one byte when that is smaller,
// so that a small file is read in one call. Most transcripts are far smaller than a piece, and
// a history has thousands: a piece-sized buffer for each would cost more to obtain from the
// system than parsing the file does.
std::size_t firstBufferBytes(int fd, std::size_t pieceBytes) {
  const std::size_t piece = std::max<std::size_t>(pieceBytes, 1);
  struct stat status {};
  if (fstat(fd, &status) != 0 || status.st_size < 0) return piece;
  return std::min(piece, static_cast<std::size_t>(status.st_size) + 1);
}

}  // namespace

Result<std::uint64_t> readTranscriptPieces(const OpenFile& file, const std::function<void(std::string_view)>& piece,
                                           std::size_t pieceBytes) {
  if (lseek(file.fd(), 0, SEEK_SET) < 0) return Failure{describeOsError(errno)};

  // Left uninitialised: every byte handed out was read first.
  std::size_t capacity = firstBufferBytes(file.fd(), pieceBytes);
  auto buffer = std::make_unique_for_overwrite<char[]>(capacity);
  std::size_t filled = 0;
  std::uint64_t total = 0;
  for (;;) {
    const ssize_t got = read(file.fd(), buffer.get() + filled, capacity - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Failure{describeOsError(errno)};
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
    total += static_cast<std::uint64_t>(got);
    if (filled < capacity) continue;
    const std::size_t lastFeed = std::string_view(buffer.get(), filled).rfind('\n');
    if (lastFeed == std::string_view::npos || capacity < pieceBytes) {
      // One line longer than the buffer, or a file that grew past its size at the start.
      if (capacity >= kMaxLineBytes) return Failure{kLineTooLong};
      const std::size_t grown = lastFeed == std::string_view::npos ? std::max(capacity * 2, pieceBytes) : pieceBytes;
      auto larger = std::make_unique_for_overwrite<char[]>(grown);
      std::memcpy(larger.get(), buffer.get(), filled);
      buffer = std::move(larger);
      capacity = grown;
      continue;
    }
    const std::size_t cut = lastFeed + 1;
    handOut(std::string_view(buffer.get(), cut), piece);
    std::memmove(buffer.get(), buffer.get() + cut, filled - cut);
    filled -= cut;
  }
  handOut(std::string_view(buffer.get(), filled), piece);
  return total;
}

}  // namespace tallywise
