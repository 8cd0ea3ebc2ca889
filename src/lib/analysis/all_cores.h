// Independent jobs spread over the machine's cores.
#pragma once

#include <cstddef>
#include <functional>

namespace tallywise {

// Calls job(0) … job(count - 1), each exactly once, on as many threads as the machine has
// cores (at most `count`), handing out the next index to whichever thread is free, so one
// large file does not hold up the small ones behind it. Returns when all have run. `job` must
// not throw. Any thread.
void runOnAllCores(std::size_t count, const std::function<void(std::size_t)>& job);

}  // namespace tallywise
