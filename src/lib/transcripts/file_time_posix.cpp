#include <sys/stat.h>

#include <cerrno>

#include "file_time.h"
#include "file_time_posix.h"
#include "os_error.h"

namespace tallywise {

std::uint64_t millisecondsSinceEpoch(const timespec& time) {
  if (time.tv_sec < 0) return 0;
  return static_cast<std::uint64_t>(time.tv_sec) * 1000 +
         static_cast<std::uint64_t>(time.tv_nsec) / 1'000'000;
}

Result<FileFacts> fileFacts(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return Failure{describeOsError(errno)};
  return FileFacts{static_cast<std::uint64_t>(status.st_size), millisecondsSinceEpoch(status.st_mtim)};
}

}  // namespace tallywise
