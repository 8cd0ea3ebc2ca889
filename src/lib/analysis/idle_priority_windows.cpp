/*
 * Lowers the calling thread to Windows' idle priority, ignoring any refusal.
 */
#include <windows.h>

#include "idle_priority.h"

namespace tallywise {

void runOnlyWhenIdle() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE); }

}  // namespace tallywise
