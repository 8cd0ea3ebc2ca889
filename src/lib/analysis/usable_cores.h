// How many cores this process may run on.
#pragma once

namespace tallywise {

// The processors the process's affinity allows (taskset, a container's cpuset), at least 1:
// more analysis threads than that only take turns on the same cores, each pushing the other's
// piece of a transcript out of the cache.
unsigned usableCores();

}  // namespace tallywise
