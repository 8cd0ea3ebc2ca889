#include <windows.h>

#include "file_stamp.h"
#include "wide_text_windows.h"

namespace tallywise {

std::optional<FileStamp> stampFile(const std::string& path) {
  // Opened without access rights, sharing everything, so that no writer is ever kept out; a
  // link is followed to its file.
  const HANDLE handle = CreateFileW(extendedPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = GetFileInformationByHandle(handle, &info);
  CloseHandle(handle);
  if (!ok) return std::nullopt;
  // FILETIME counts 100 ns ticks since 1601-01-01.
  constexpr std::int64_t kEpochTicks = 116'444'736'000'000'000;
  const auto ticks = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                               info.ftLastWriteTime.dwLowDateTime);
  return FileStamp{
      .size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
      .modifiedNs = (ticks - kEpochTicks) * 100,
      // The file index is NTFS's inode: a file replaced under the same name has another.
      .inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
  };
}

}  // namespace tallywise
