// `follow_live` and `live_call_sources` as commands: the host's live tracker over the projects root, publishing the
// live sessions as host events and its alerts to the desktop.
#pragma once

#include <functional>
#include <vector>

#include "command_table.h"
#include "live_alerts.h"

namespace tallywise {

// Shows one alert on the desktop. Main thread.
using ShowAlert = std::function<void(const LiveAlert& alert)>;

// follow_live (models: model list, notifications: flag): the first call starts the live tracker
// (live_tracker.h) and the change watch that feeds it, and replies null once the watch is in
// place (a root that does not exist yet is waited for), or with the reason it cannot watch.
// Each call after that hands the tracker the model list (re-pricing every live session) and
// whether alerts go to `showAlert`, and replies null; a call after a failed start tries the
// watch again. Every list the tracker publishes is sent as "live-sessions" through `emit`, on
// the main thread; while one waits there to be sent, a newer one takes its place, so a burst of
// changes never queues a burst of events. With no `showAlert` there are no alerts. The tracker
// and the watch live as long as the command.
//
// live_call_sources: the call sources of the sessions of the last list published (in its order),
// whose summaries in the list leave their call logs out; none before the tracker starts.
std::vector<Command> liveCommands(EmitEvent emit, ShowAlert showAlert);

}  // namespace tallywise
