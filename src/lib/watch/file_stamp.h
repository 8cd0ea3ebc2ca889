// What tells one state of a file from another without reading it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tallywise {

struct FileStamp {
  std::uint64_t size = 0;      // bytes
  std::int64_t modifiedNs = 0;  // last modification, nanoseconds since the Unix epoch
  std::uint64_t inode = 0;      // tells a file replaced under the same name from the old one

  bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at `path` from one status query, following links; nothing when the
// query fails (the file is gone or cannot be reached). Any thread.
std::optional<FileStamp> stampFile(const std::string& path);

}  // namespace tallywise
