#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "open_transcript.h"
#include "os_error.h"
#include "transcript_name.h"

namespace tallywise {
namespace {

constexpr char kOutside[] = "path is outside the Claude projects directory";

// Read only; never waiting for a pipe's writer; never making a terminal the process's own.
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

// The canonical form of `path`, or the error number that prevented it.
Result<std::string> canonicalise(const std::string& path) {
  // A NUL inside the text would silently shorten the path the system sees.
  if (path.find('\0') != std::string::npos) return Failure{describeOsError(EINVAL)};
  const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return Failure{describeOsError(errno)};
  return std::string(resolved.get());
}

// Why the open file `fd` may not be read as a transcript, if it may not. A folder fails as
// reading it would.
std::optional<std::string> refusal(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return describeOsError(errno);
  if (S_ISDIR(status.st_mode)) return describeOsError(EISDIR);
  if (!S_ISREG(status.st_mode)) return std::string(kNotRegularFile);
  return std::nullopt;
}

// Why opening for reading failed with `error`.
std::string openFailure(int error) {
  // What answers ENXIO to an open is a socket, or a device without its driver.
  return error == ENXIO ? std::string(kNotRegularFile) : describeOsError(error);
}

Result<OpenFile> readableOnly(OpenFile file) {
  if (std::optional<std::string> refused = refusal(file.fd())) return Failure{std::move(*refused)};
  return file;
}

// Why locating `path` failed with `error`: a name that leads nowhere is "path not found".
std::string locateFailure(int error) {
  const bool notFound = error == ENOENT || error == ENOTDIR || error == ELOOP || error == ENAMETOOLONG;
  return notFound ? "path not found: " + describeOsError(error) : describeOsError(error);
}

}  // namespace

Result<OpenFile> openTranscript(const std::string& root, const std::string& path) {
  if (Result<std::string> canonicalRoot = canonicalise(root); !canonicalRoot.ok()) {
    return Failure{"projects root not found: " + canonicalRoot.error()};
  }
  // A NUL inside the text would silently shorten the path the system sees.
  if (path.find('\0') != std::string::npos) return Failure{"path not found: " + describeOsError(EINVAL)};
  if (!namedBelow(path, root)) return Failure{kOutside};
  // Located without being opened for reading, so that nothing but a regular file (a device, a
  // pipe a link leads to) is ever opened.
  const OpenFile located(open(path.c_str(), O_PATH | O_CLOEXEC));
  if (located.fd() < 0) return Failure{locateFailure(errno)};
  if (std::optional<std::string> refused = refusal(located.fd())) return Failure{std::move(*refused)};
  // Opening the descriptor's /proc entry reopens the very file checked, whatever its name now.
  OpenFile file(open(("/proc/self/fd/" + std::to_string(located.fd())).c_str(), kReadFlags));
  if (file.fd() < 0) return Failure{openFailure(errno)};
  return file;
}

Result<OpenFile> openRegularFile(const std::string& path) {
  if (path.find('\0') != std::string::npos) return Failure{describeOsError(EINVAL)};
  OpenFile file(open(path.c_str(), kReadFlags));
  if (file.fd() < 0) return Failure{openFailure(errno)};
  return readableOnly(std::move(file));
}

}  // namespace tallywise
