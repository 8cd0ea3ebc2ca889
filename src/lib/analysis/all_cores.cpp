#include "all_cores.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "usable_cores.h"

namespace tallywise {
namespace {

// The jobs of one runOnAllCores call.
struct Group {
  const std::function<void(std::size_t)>* job;
  std::size_t count;
  std::size_t next = 0;      // the next index to hand out
  std::size_t finished = 0;  // how many jobs have returned
  std::condition_variable allFinished;
};

// One analysis thread per core for the whole process, handing out the jobs of every caller in
// the order the callers came. Two calls at once (the page keeps two summarize batches in
// flight) then share the cores instead of each starting a thread per core, and the first
// call's jobs all go before the second's, so its answer comes as soon as if it ran alone.
class Pool {
 public:
  Pool() {
    const unsigned cores = usableCores();
    // Detached: the threads serve until the process ends, and the pool is never destroyed.
    for (unsigned i = 0; i < cores; ++i) std::thread([this] { serve(); }).detach();
  }

  void run(Group& group) {
    std::unique_lock lock(mutex_);
    queue_.push_back(&group);
    work_.notify_all();
    group.allFinished.wait(lock, [&] { return group.finished == group.count; });
  }

 private:
  void serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      work_.wait(lock, [&] { return !queue_.empty(); });
      Group& group = *queue_.front();
      const std::size_t index = group.next++;
      if (group.next == group.count) queue_.pop_front();
      lock.unlock();
      (*group.job)(index);
      lock.lock();
      if (++group.finished == group.count) group.allFinished.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable work_;
  std::deque<Group*> queue_;  // the groups with jobs not yet handed out, oldest first
};

Pool& pool() {
  static Pool* const shared = new Pool;
  return *shared;
}

}  // namespace

void runOnAllCores(std::size_t count, const std::function<void(std::size_t)>& job) {
  if (count == 0) return;
  Group group{.job = &job, .count = count, .next = 0, .finished = 0, .allFinished = {}};
  pool().run(group);
}

}  // namespace tallywise
