#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string>

#include "followed_file.h"
#include "os_error.h"
#include "out_of_memory.h"
#include "transcript_parser.h"

namespace tallywise {
namespace {

// Whether `file` still holds, just before the offset read so far, the bytes read there.
bool stillHoldsEdge(int fd, const LineCarry& carry) {
  if (carry.edge.empty()) return true;
  std::string found(carry.edge.size(), '\0');
  const off_t at = static_cast<off_t>(carry.offset - carry.edge.size());
  std::size_t filled = 0;
  while (filled < found.size()) {
    const ssize_t got = pread(fd, found.data() + filled, found.size() - filled, at + static_cast<off_t>(filled));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    filled += static_cast<std::size_t>(got);
  }
  return found == carry.edge;
}

std::int64_t modifiedNs(const struct stat& status) {
  return static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
}

}  // namespace

Result<bool> followAppends(FollowedFile& followed, const OpenFile& file) {
  struct stat status {};
  if (fstat(file.fd(), &status) != 0) return Failure{describeOsError(errno)};
  const FileIdentity identity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
  const auto size = static_cast<std::uint64_t>(status.st_size);
  const bool rewritten = size == followed.carry.offset && followed.modifiedNs != 0 && modifiedNs(status) != followed.modifiedNs;
  const bool afresh = identity != followed.identity || size < followed.carry.offset || rewritten ||
                      !stillHoldsEdge(file.fd(), followed.carry);
  if (afresh) followed = FollowedFile{identity, {}, {}, {}, 0};
  try {
    Result<std::uint64_t> read =
        readAppendedLines(file, followed.carry, [&](std::string_view piece) { parseTranscriptInto(piece, followed.parsed); });
    if (read.ok()) {
      followed.calls.extend(followed.parsed.events);
      // The time stands for what was read only when nothing was appended after the read.
      struct stat after {};
      const bool settled = fstat(file.fd(), &after) == 0 && static_cast<std::uint64_t>(after.st_size) == followed.carry.offset;
      followed.modifiedNs = settled ? modifiedNs(after) : 0;
      return afresh;
    }
    followed = FollowedFile{};
    return Failure{read.error()};
  } catch (const std::bad_alloc&) {
    followed = FollowedFile{};
    return Failure{kOutOfMemory};
  }
}

}  // namespace tallywise
