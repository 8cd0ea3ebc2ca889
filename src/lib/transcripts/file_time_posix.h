// Modification times from a POSIX status query, as the listing reports them.
#pragma once

#include <cstdint>
#include <ctime>

namespace tallywise {

// Whole milliseconds since the Unix epoch, truncated; 0 for times before it. Any thread.
[[nodiscard]] std::uint64_t millisecondsSinceEpoch(const timespec& time);

}  // namespace tallywise
