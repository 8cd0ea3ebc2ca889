// Modification times from the Windows API, as the listing reports them.
#pragma once

#include <windows.h>

#include <cstdint>

namespace tallywise {

// Whole milliseconds since the Unix epoch, truncated; 0 for times before it. Any thread.
[[nodiscard]] std::uint64_t millisecondsSinceEpoch(FILETIME time);

}  // namespace tallywise
