// Jobs spread over the process's analysis threads.
#include "all_cores.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace tallywise {
namespace {

TEST(AllCores, GivesEveryJobsValueInOrder) {
  for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{1000}}) {
    const std::vector<std::size_t> values = mapOnAllCores<std::size_t>(count, [](std::size_t i) { return i * i; });
    ASSERT_EQ(values.size(), count);
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(values[i], i * i);
  }
}

// Guards against each call taking cores of its own: a second batch sent while the first runs
// would then share the cores with it and delay the first batch's answer.
TEST(AllCores, StartsEveryJobOfAnEarlierCallBeforeALaterCallsJobs) {
  const std::size_t threads = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t firstJobs = 4 * threads;
  std::promise<void> open;
  const std::shared_future<void> gate = open.get_future().share();
  std::mutex mutex;
  std::vector<char> started;  // which call each job belonged to, in the order they started
  const auto record = [&](char call) {
    const std::lock_guard lock(mutex);
    started.push_back(call);
  };

  std::thread first([&] {
    runOnAllCores(firstJobs, [&](std::size_t) {
      record('a');
      gate.wait();
    });
  });
  // Every analysis thread now waits at the gate inside the first call; the second call comes
  // while the first still has jobs to hand out.
  while ([&] {
    const std::lock_guard lock(mutex);
    return started.size() < threads;
  }()) {
    std::this_thread::yield();
  }
  std::thread second([&] { runOnAllCores(threads, [&](std::size_t) { record('b'); }); });
  // Room for the second call to queue (or, were it given threads of its own, to start).
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  open.set_value();
  first.join();
  second.join();

  ASSERT_EQ(started.size(), firstJobs + threads);
  // A thread records its job just after taking it, so the first call's last few jobs (one per
  // other thread) may be recorded after a job of the second call that was taken later.
  const auto firstOfSecond = std::find(started.begin(), started.end(), 'b') - started.begin();
  EXPECT_GE(static_cast<std::size_t>(firstOfSecond), firstJobs - (threads - 1));
  EXPECT_EQ(std::count(started.begin(), started.end(), 'b'), static_cast<std::ptrdiff_t>(threads));
}

}  // namespace
}  // namespace tallywise
