// Sizes and modification times as the listing reports them.
#pragma once

#include <cstdint>
#include <string>

#include "result.h"

namespace tallywise {

struct FileFacts {
  std::uint64_t size = 0;     // bytes
  std::uint64_t mtimeMs = 0;  // whole milliseconds since the Unix epoch, truncated; 0 before it
};

// The size and modification time of the file at `path`, links followed, from one status
// query. Fails with the OS error description. Any thread.
Result<FileFacts> fileFacts(const std::string& path);

}  // namespace tallywise
