// Independent jobs spread over the machine's cores.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tallywise {

// Calls job(0) … job(count - 1), each exactly once, on as many threads as the machine has
// cores (at most `count`), handing out the next index to whichever thread is free, so one
// large file does not hold up the small ones behind it. Returns when all have run. `job` must
// not throw. Any thread.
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
