#include "worker.h"

#include <glib.h>

#include <utility>

namespace tallywise {
namespace {

// No cap on the threads: a fixed number of them could all be taken by slow work (a fetch
// waiting out its timeout, an update download, a large read) while a small read waits behind
// it. The page sends commands from one thread and awaits most of them, so only a handful run at
// once; idle threads are kept for reuse.
constexpr int kUnlimited = -1;

GThreadPool* pool() {
  static GThreadPool* const shared = g_thread_pool_new(
      [](gpointer data, gpointer) {
        auto* task = static_cast<std::function<void()>*>(data);
        (*task)();
        delete task;
      },
      nullptr, kUnlimited, FALSE, nullptr);
  return shared;
}

}  // namespace

void runOnWorker(std::function<void()> task) {
  g_thread_pool_push(pool(), new std::function<void()>(std::move(task)), nullptr);
}

}  // namespace tallywise
