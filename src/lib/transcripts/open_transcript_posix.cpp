#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

#include "open_transcript.h"
#include "os_error.h"
#include "transcript_name.h"

namespace tallywise {
namespace {

constexpr char kOutside[] = "path is outside the Claude projects directory";

// Read only; never waiting for a pipe's writer; never making a terminal the process's own.
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

// How often the kernel's open is retried when a rename elsewhere under the root raced a ".."
// in a link's target (EAGAIN): enough for an unlucky moment, not a loop an attacker can hold.
constexpr int kBeneathRetries = 16;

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

// `relative` opened by the kernel beneath the folder `rootFd`, refusing any link that leads out
// of it (EXDEV) and /proc's magic links; -1 with errno set on failure, ENOSYS where the kernel
// has no openat2.
int openBeneath(int rootFd, const std::string& relative) {
  open_how how{};
  how.flags = kReadFlags;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  for (int attempt = 0;; ++attempt) {
    const long fd = syscall(SYS_openat2, rootFd, relative.c_str(), &how, sizeof how);
    if (fd >= 0) return static_cast<int>(fd);
    if (errno == EINTR || (errno == EAGAIN && attempt < kBeneathRetries)) continue;
    return -1;
  }
}

// The canonical `path` opened by name, then kept only when the file opened lies under the
// canonical `root`: a link swapped in after canonicalisation is caught on the descriptor.
Result<OpenFile> openThenCheck(const std::string& root, const std::string& path) {
  // Located without being opened for reading, so that nothing outside the root (a device, a
  // pipe) is ever opened before the check.
  const OpenFile located(open(path.c_str(), O_PATH | O_CLOEXEC));
  if (located.fd() < 0) return Failure{describeOsError(errno)};
  const std::string self = "/proc/self/fd/" + std::to_string(located.fd());
  char where[PATH_MAX + 1];
  const ssize_t length = readlink(self.c_str(), where, PATH_MAX);
  if (length < 0) return Failure{describeOsError(errno)};
  if (length == PATH_MAX) return Failure{describeOsError(ENAMETOOLONG)};  // perhaps cut short
  if (!liesUnder(std::string_view(where, static_cast<std::size_t>(length)), root)) return Failure{kOutside};
  if (std::optional<std::string> refused = refusal(located.fd())) return Failure{std::move(*refused)};
  // Opening the descriptor's /proc entry reopens the very file checked, whatever its name now.
  OpenFile file(open(self.c_str(), kReadFlags));
  if (file.fd() < 0) return Failure{openFailure(errno)};
  return file;
}

// The canonical `path` (under the canonical `root`) opened by the kernel beneath the root, or
// nothing where the kernel cannot (then openThenCheck serves).
std::optional<Result<OpenFile>> openByKernel(const std::string& root, const std::string& path) {
  const OpenFile rootDir(open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (rootDir.fd() < 0) return Result<OpenFile>(Failure{"projects root not found: " + describeOsError(errno)});
  // `path` lies under `root` (liesUnder): the rest, without its leading separator.
  const std::size_t rest = root.size() + (path.size() > root.size() && path[root.size()] == '/');
  const std::string relative = rest < path.size() ? path.substr(rest) : ".";
  OpenFile file(openBeneath(rootDir.fd(), relative));
  if (file.fd() >= 0) return readableOnly(std::move(file));
  // A seccomp filter that does not know the call may answer EPERM instead of ENOSYS.
  if (errno == ENOSYS || errno == EPERM) return std::nullopt;
  if (errno == EXDEV) return Result<OpenFile>(Failure{kOutside});  // a link swapped in leads out
  return Result<OpenFile>(Failure{openFailure(errno)});
}

}  // namespace

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

OpenFile::~OpenFile() {
  if (fd_ >= 0) close(fd_);
}

Result<OpenFile> openTranscript(const std::string& root, const std::string& path, Confinement confinement) {
  // Canonicalising first gives the Part's answers for missing and outside paths; the open
  // below is what enforces the root.
  Result<std::string> canonicalRoot = canonicalise(root);
  if (!canonicalRoot.ok()) return Failure{"projects root not found: " + canonicalRoot.error()};
  Result<std::string> canonicalPath = canonicalise(path);
  if (!canonicalPath.ok()) return Failure{"path not found: " + canonicalPath.error()};
  if (!liesUnder(canonicalPath.value(), canonicalRoot.value())) return Failure{kOutside};
  if (confinement == Confinement::best) {
    if (std::optional<Result<OpenFile>> opened = openByKernel(canonicalRoot.value(), canonicalPath.value())) {
      return std::move(*opened);
    }
  }
  return openThenCheck(canonicalRoot.value(), canonicalPath.value());
}

Result<OpenFile> openRegularFile(const std::string& path) {
  if (path.find('\0') != std::string::npos) return Failure{describeOsError(EINVAL)};
  OpenFile file(open(path.c_str(), kReadFlags));
  if (file.fd() < 0) return Failure{openFailure(errno)};
  return readableOnly(std::move(file));
}

}  // namespace tallywise
