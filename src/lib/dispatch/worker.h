// Where slow work runs: a small pool of worker threads beside the main loop.
#pragma once

#include <functional>

namespace tallywise {

// Queues `task` to run once on a worker thread, and returns at once. Tasks run concurrently
// up to the pool's size, then in the order queued. A task hands its outcome to the main
// thread with dispatch(); it must not let an exception escape. Any thread.
void runOnWorker(std::function<void()> task);

}  // namespace tallywise
