#include "worker.h"

#include <glib.h>

#include <utility>

namespace tallywise {
namespace {

// Several threads, so that a read of hundreds of MB never holds up a listing or the live
// tracker's small reads queued behind it; few, so that a burst of large reads cannot hold more
// than a handful of file images in memory at once.
constexpr int kWorkers = 4;

GThreadPool* pool() {
  static GThreadPool* const shared = g_thread_pool_new(
      [](gpointer data, gpointer) {
        auto* task = static_cast<std::function<void()>*>(data);
        (*task)();
        delete task;
      },
      nullptr, kWorkers, FALSE, nullptr);
  return shared;
}

}  // namespace

void runOnWorker(std::function<void()> task) {
  g_thread_pool_push(pool(), new std::function<void()>(std::move(task)), nullptr);
}

}  // namespace tallywise
