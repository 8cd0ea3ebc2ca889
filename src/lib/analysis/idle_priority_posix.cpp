#include <sched.h>

#include "idle_priority.h"

namespace tallywise {

void runOnlyWhenIdle() {
  // Linux schedules each thread by itself: 0 names the calling thread, not the process.
  const sched_param none{};
  sched_setscheduler(0, SCHED_IDLE, &none);
}

}  // namespace tallywise
