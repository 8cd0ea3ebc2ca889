#include "file_time.h"

namespace tallywise {

std::uint64_t millisecondsSinceEpoch(const timespec& time) {
  if (time.tv_sec < 0) return 0;
  return static_cast<std::uint64_t>(time.tv_sec) * 1000 +
         static_cast<std::uint64_t>(time.tv_nsec) / 1'000'000;
}

}  // namespace tallywise
