#include <sys/stat.h>

#include "file_stamp.h"

namespace tallywise {

std::optional<FileStamp> stampFile(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return std::nullopt;
  return FileStamp{
      .size = static_cast<std::uint64_t>(status.st_size),
      .modifiedNs = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec,
      .inode = static_cast<std::uint64_t>(status.st_ino),
  };
}

}  // namespace tallywise
