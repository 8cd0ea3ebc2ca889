// Where slow work runs: worker threads beside the main loop.
#pragma once

#include <functional>

namespace tallywise {

// Queues `task` to run once on a worker thread, and returns at once. Every queued task starts
// without waiting for the others to finish. A task hands its outcome to the main thread with
// dispatch(); it must not let an exception escape. Any thread.
void runOnWorker(std::function<void()> task);

}  // namespace tallywise
