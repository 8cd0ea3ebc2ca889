#include <unistd.h>

#include <utility>

#include "open_transcript.h"

namespace tallywise {

// The descriptor is the C library's on every system (on Windows it wraps the handle), so it is
// closed the same way everywhere.
OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

OpenFile::~OpenFile() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace tallywise
