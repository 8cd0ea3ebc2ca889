#include "file_time_windows.h"

#include "file_time.h"
#include "os_error.h"
#include "wide_text_windows.h"

namespace tallywise {

std::uint64_t millisecondsSinceEpoch(FILETIME time) {
  // FILETIME counts 100 ns ticks since 1601-01-01.
  constexpr std::uint64_t kTicksPerMs = 10'000;
  constexpr std::uint64_t kEpochMs = 11'644'473'600'000;  // 1601-01-01 to 1970-01-01
  const std::uint64_t ticks = (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  const std::uint64_t ms = ticks / kTicksPerMs;
  return ms < kEpochMs ? 0 : ms - kEpochMs;
}

Result<FileFacts> fileFacts(const std::string& path) {
  // Opened without access rights, which any file grants, so that a link is followed to its file.
  const HANDLE handle = CreateFileW(extendedPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Failure{describeOsError(lastOsError())};
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = GetFileInformationByHandle(handle, &info);
  const int error = lastOsError();
  CloseHandle(handle);
  if (!ok) return Failure{describeOsError(error)};
  return FileFacts{(static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
                   millisecondsSinceEpoch(info.ftLastWriteTime)};
}

}  // namespace tallywise
