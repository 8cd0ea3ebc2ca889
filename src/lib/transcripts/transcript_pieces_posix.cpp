#include <unistd.h>

#include <cerrno>
#include <cstring>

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

}  // namespace

Result<std::uint64_t> readTranscriptPieces(const OpenFile& file, const std::function<void(std::string_view)>& piece,
                                           std::size_t pieceBytes) {
  if (lseek(file.fd(), 0, SEEK_SET) < 0) return Failure{describeOsError(errno)};

  std::string buffer(pieceBytes > 0 ? pieceBytes : 1, '\0');
  std::size_t filled = 0;
  std::uint64_t total = 0;
  for (;;) {
    const ssize_t got = read(file.fd(), buffer.data() + filled, buffer.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Failure{describeOsError(errno)};
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
    total += static_cast<std::uint64_t>(got);
    if (filled < buffer.size()) continue;
    const std::size_t lastFeed = std::string_view(buffer.data(), filled).rfind('\n');
    if (lastFeed == std::string_view::npos) {
      if (buffer.size() >= kMaxLineBytes) return Failure{kLineTooLong};
      buffer.resize(buffer.size() * 2);  // one line longer than a piece
      continue;
    }
    const std::size_t cut = lastFeed + 1;
    handOut(std::string_view(buffer.data(), cut), piece);
    std::memmove(buffer.data(), buffer.data() + cut, filled - cut);
    filled -= cut;
  }
  handOut(std::string_view(buffer.data(), filled), piece);
  return total;
}

}  // namespace tallywise
