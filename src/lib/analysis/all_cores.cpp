#include "all_cores.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace tallywise {

void runOnAllCores(std::size_t count, const std::function<void(std::size_t)>& job) {
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i = next++; i < count; i = next++) job(i);
  };
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t helpers = std::min(cores, count) > 0 ? std::min(cores, count) - 1 : 0;
  std::vector<std::thread> threads;
  threads.reserve(helpers);
  for (std::size_t i = 0; i < helpers; ++i) threads.emplace_back(work);
  work();  // the calling thread takes its share
  for (std::thread& thread : threads) thread.join();
}

}  // namespace tallywise
