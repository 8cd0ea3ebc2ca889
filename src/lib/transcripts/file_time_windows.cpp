#include "file_time_windows.h"

#include <algorithm>
#include <cstdint>

#include "file_time.h"
#include "os_error.h"
#include "wide_text_windows.h"

namespace tallywise {

namespace {

// FILETIME counts 100 ns ticks since 1601-01-01.
constexpr std::uint64_t kTicksPerMs = 10'000;
constexpr std::uint64_t kEpochTicks = 116'444'736'000'000'000;  // 1601-01-01 to 1970-01-01

std::uint64_t ticksOf(FILETIME time) { return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime; }

}  // namespace

std::int64_t nanosecondsSinceEpoch(FILETIME time) {
  const auto ticks = static_cast<std::int64_t>(std::min<std::uint64_t>(ticksOf(time), INT64_MAX));
  const std::int64_t sinceEpoch = ticks - static_cast<std::int64_t>(kEpochTicks);
  // Saturated past the year 2262, where nanoseconds leave 64 bits.
  constexpr std::int64_t kLimit = INT64_MAX / 100;
  return sinceEpoch > kLimit ? INT64_MAX : sinceEpoch * 100;
}

std::uint64_t millisecondsSinceEpoch(FILETIME time) {
  const std::uint64_t ticks = ticksOf(time);
  return ticks < kEpochTicks ? 0 : (ticks - kEpochTicks) / kTicksPerMs;
}

std::optional<BY_HANDLE_FILE_INFORMATION> fileInformation(const std::string& path) {
  const HANDLE handle = CreateFileW(extendedPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = GetFileInformationByHandle(handle, &info);
  const DWORD error = GetLastError();
  CloseHandle(handle);
  if (!ok) {
    SetLastError(error);
    return std::nullopt;
  }
  return info;
}

Result<FileFacts> fileFacts(const std::string& path) {
  const std::optional<BY_HANDLE_FILE_INFORMATION> info = fileInformation(path);
  if (!info) return Failure{describeOsError(lastOsError())};
  return FileFacts{(static_cast<std::uint64_t>(info->nFileSizeHigh) << 32) | info->nFileSizeLow,
                   millisecondsSinceEpoch(info->ftLastWriteTime)};
}

}  // namespace tallywise
