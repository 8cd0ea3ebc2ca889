// File status and times from the Windows API, as the listing and the watcher report them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

namespace tallywise {

// Nanoseconds since the Unix epoch (negative before it). Any thread.
[[nodiscard]] std::int64_t nanosecondsSinceEpoch(FILETIME time);

// Whole milliseconds since the Unix epoch, truncated; 0 for times before it. Any thread.
[[nodiscard]] std::uint64_t millisecondsSinceEpoch(FILETIME time);

// The status of the file at `path`, links followed, from a handle opened without access rights
// and sharing everything, so that no writer is ever kept out; nothing when it cannot be had,
// GetLastError then telling why. Any thread.
[[nodiscard]] std::optional<BY_HANDLE_FILE_INFORMATION> fileInformation(const std::string& path);

}  // namespace tallywise
