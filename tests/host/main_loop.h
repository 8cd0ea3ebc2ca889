// Driving the main loop from a test, as the app's event loop would.
#pragma once

#include <glib.h>

#include <functional>

namespace tallywise::testing {

// Runs the default main context until `done` holds or thirty seconds pass (ample for a worker
// on a loaded machine, and still short of the suite's timeout); whether it holds.
inline bool runMainLoopUntil(const std::function<bool()>& done) {
  const gint64 deadline = g_get_monotonic_time() + 30 * G_USEC_PER_SEC;
  while (!done() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
  return done();
}

}  // namespace tallywise::testing
