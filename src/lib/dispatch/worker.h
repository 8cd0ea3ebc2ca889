// Where slow work runs: worker threads beside the main loop.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <utility>

#include "dispatch.h"
#include "out_of_memory.h"
#include "result.h"

namespace tallywise {

// Queues `task` to run once on a worker thread, and returns at once. Every queued task starts
// without waiting for the others to finish. A task hands its outcome to the main thread with
// dispatch(); it must not let an exception escape. Any thread.
void runOnWorker(std::function<void()> task);

// Runs `work` on a worker thread and hands its outcome to `done` on the main thread. An
// exception `work` throws (a failed allocation, say) becomes its failure, as none may unwind
// through the worker pool's C frames. Any thread.
template <typename T>
void onWorker(std::function<Result<T>()> work, std::function<void(Result<T>)> done) {
  runOnWorker([work = std::move(work), done = std::move(done)] {
    auto outcome = std::make_shared<Result<T>>([&]() -> Result<T> {
      try {
        return work();
      } catch (const std::bad_alloc&) {
        return Failure{kOutOfMemory};
      } catch (const std::exception& error) {
        return Failure{error.what()};
      }
    }());
    dispatch([done, outcome] { done(std::move(*outcome)); });
  });
}

}  // namespace tallywise
