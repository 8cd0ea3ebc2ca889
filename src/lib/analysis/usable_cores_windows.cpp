/*
 * Counts the set bits of the process's affinity mask, falling back to the hardware's thread count.
 */
#include <windows.h>

#include <algorithm>
#include <bit>
#include <thread>

#include "usable_cores.h"

namespace tallywise {

unsigned usableCores() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    return static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process)));
  }
  // hardware_concurrency may return 0 when the count is unknown.
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace tallywise
