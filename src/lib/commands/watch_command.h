// `start_watch` as a command: the transcript change watcher, reporting through host events.
#pragma once

#include "command_table.h"

namespace tallywise {

// start_watch (no arguments): starts one more watcher over the projects root
// (watchTranscripts), which sends "transcript-changed" {path, size} through `emit`, on the main
// thread, for every transcript change. A second call adds a second watcher, so each change is
// then sent twice. The watches are set up on a thread of their own, and the reply, always
// null, comes once they are in place: a change made after the reply is reported. A root that
// cannot be watched (it does not exist yet) gets the same reply and no events, for good. The
// watchers live as long as the command.
Command watchCommand(EmitEvent emit);

}  // namespace tallywise
