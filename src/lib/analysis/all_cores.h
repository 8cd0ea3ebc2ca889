// Independent jobs spread over the machine's cores.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tallywise {

// Calls job(0) … job(count - 1), each exactly once, on the process's analysis threads (one per
// core, shared by every caller), handing out the next index to whichever thread is free, so one
// large file does not hold up the small ones behind it. Calls made at once are served in the
// order they came: an earlier call's jobs all start before a later call's. Returns when all of
// its jobs have run; the calling thread only waits. `job` must not throw and must not call
// runOnAllCores itself (it would wait for threads it holds). Any thread.
void runOnAllCores(std::size_t count, const std::function<void(std::size_t)>& job);

// The values of job(0) … job(count - 1), in that order, computed as runOnAllCores runs them.
template <typename T>
std::vector<T> mapOnAllCores(std::size_t count, const std::function<T(std::size_t)>& job) {
  std::vector<std::optional<T>> slots(count);
  runOnAllCores(count, [&](std::size_t i) { slots[i] = job(i); });
  std::vector<T> values;
  values.reserve(count);
  for (std::optional<T>& slot : slots) values.push_back(std::move(*slot));
  return values;
}

}  // namespace tallywise
