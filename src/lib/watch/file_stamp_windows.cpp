#include "file_stamp.h"
#include "file_time_windows.h"

namespace tallywise {

std::optional<FileStamp> stampFile(const std::string& path) {
  const std::optional<BY_HANDLE_FILE_INFORMATION> info = fileInformation(path);
  if (!info) return std::nullopt;
  return FileStamp{
      .size = (static_cast<std::uint64_t>(info->nFileSizeHigh) << 32) | info->nFileSizeLow,
      .modifiedNs = nanosecondsSinceEpoch(info->ftLastWriteTime),
      // The file index is NTFS's inode: a file replaced under the same name has another.
      .inode = (static_cast<std::uint64_t>(info->nFileIndexHigh) << 32) | info->nFileIndexLow,
  };
}

}  // namespace tallywise
