#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#include "os_error.h"
#include "transcript_pieces.h"
#include "utf8.h"

namespace tallywise {
namespace {

// The position of the last line feed in `bytes`, or npos: eight bytes a step, where
// string_view's rfind steps back one byte at a time over the long tool result that often ends a
// piece. A byte of the word is a line feed exactly where its exclusive or with line feeds is
// zero; adding 0x7F to each byte's low bits sets its high bit unless the byte is zero.
std::size_t lastLineFeed(std::string_view bytes) {
  static_assert(std::endian::native == std::endian::little, "the word's last byte is its highest");
  constexpr std::uint64_t kFeeds = 0x0A0A0A0A0A0A0A0AULL;
  constexpr std::uint64_t kLow = 0x7F7F7F7F7F7F7F7FULL;
  std::size_t n = bytes.size();
  for (; n >= 8; n -= 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + n - 8, sizeof word);
    const std::uint64_t x = word ^ kFeeds;
    const std::uint64_t feeds = ~(((x & kLow) + kLow) | x | kLow);
    if (feeds != 0) return n - 8 + static_cast<std::size_t>(63 - std::countl_zero(feeds)) / 8;
  }
  while (n > 0) {
    if (bytes[--n] == '\n') return n;
  }
  return std::string_view::npos;
}

void handOut(std::string_view bytes, const std::function<void(std::string_view)>& piece) {
  if (bytes.empty()) return;
  if (isWellFormedUtf8(bytes)) return piece(bytes);
  piece(decodeUtf8Lossy(std::string(bytes)));
}

// The first size of the buffer: a piece, or what lies past `from` and one byte when that is
// smaller, so that a small file is read in one call. Most transcripts are far smaller than a
// piece, and a history has thousands: a piece-sized buffer for each would cost more to obtain
// from the system than parsing the file does.
std::size_t firstBufferBytes(int fd, std::uint64_t from, std::size_t pieceBytes) {
  const std::size_t piece = std::max<std::size_t>(pieceBytes, 1);
  struct stat status {};
  if (fstat(fd, &status) != 0 || status.st_size < 0) return piece;
  const auto size = static_cast<std::uint64_t>(status.st_size);
  return static_cast<std::size_t>(std::min<std::uint64_t>(piece, (size > from ? size - from : 0) + 1));
}

// Keeps in `edge` the last kCarryEdgeBytes of everything appended to it.
void keepEdge(std::string& edge, std::string_view bytes) {
  if (bytes.size() >= kCarryEdgeBytes) {
    edge.assign(bytes.substr(bytes.size() - kCarryEdgeBytes));
    return;
  }
  edge += bytes;
  if (edge.size() > kCarryEdgeBytes) edge.erase(0, edge.size() - kCarryEdgeBytes);
}

// The reading both callers share: from `from` to the current end, the `carried` bytes first,
// complete lines handed out as they fill the buffer. What follows the last line feed is handed
// out too, or, with `keepTail`, left in `carried`. `edge`, when given, follows the bytes read.
Result<std::uint64_t> readPieces(int fd, std::uint64_t from, std::string& carried, bool keepTail, std::string* edge,
                                 const std::function<void(std::string_view)>& piece, std::size_t pieceBytes) {
  if (lseek(fd, static_cast<off_t>(from), SEEK_SET) < 0) return Failure{describeOsError(lastOsError())};

  // Left uninitialised: every byte handed out was read first.
  std::size_t capacity = std::max(firstBufferBytes(fd, from, pieceBytes), carried.size() + 1);
  auto buffer = std::make_unique_for_overwrite<char[]>(capacity);
  std::memcpy(buffer.get(), carried.data(), carried.size());
  std::size_t filled = carried.size();
  std::uint64_t total = 0;
  for (;;) {
    const ssize_t got = read(fd, buffer.get() + filled, capacity - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Failure{describeOsError(lastOsError())};
    if (got == 0) break;
    if (edge != nullptr) keepEdge(*edge, std::string_view(buffer.get() + filled, static_cast<std::size_t>(got)));
    filled += static_cast<std::size_t>(got);
    total += static_cast<std::uint64_t>(got);
    if (filled < capacity) continue;
    const std::size_t lastFeed = lastLineFeed(std::string_view(buffer.get(), filled));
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
  const std::string_view rest(buffer.get(), filled);
  if (!keepTail) {
    handOut(rest, piece);
    carried.clear();
    return total;
  }
  const std::size_t cut = lastLineFeed(rest) + 1;  // 0 without a line feed
  handOut(rest.substr(0, cut), piece);
  carried.assign(rest.substr(cut));
  return total;
}

}  // namespace

Result<std::uint64_t> readTranscriptPieces(const OpenFile& file, const std::function<void(std::string_view)>& piece,
                                           std::size_t pieceBytes) {
  std::string nothing;
  return readPieces(file.fd(), 0, nothing, false, nullptr, piece, pieceBytes);
}

Result<std::uint64_t> readAppendedLines(const OpenFile& file, LineCarry& carry,
                                        const std::function<void(std::string_view)>& piece, std::size_t pieceBytes) {
  Result<std::uint64_t> read = readPieces(file.fd(), carry.offset, carry.partial, true, &carry.edge, piece, pieceBytes);
  if (read.ok()) carry.offset += read.value();
  return read;
}

}  // namespace tallywise
