// The one way back to the main thread, where the GLib main loop runs the window, the webview,
// the dev server and the command replies.
#pragma once

#include <functional>

namespace tallywise {

// Queues `task` to run once on the main thread's main loop (the GLib default context), after
// the work already queued. Any thread. A task still queued when the loop ends is dropped
// without running.
void dispatch(std::function<void()> task);

}  // namespace tallywise
