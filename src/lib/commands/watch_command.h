// `start_watch` as a command: the transcript change watcher, reporting through host events.
#pragma once

#include "command_table.h"

namespace tallywise {

// start_watch (no arguments): starts one more watcher over the projects root
// (watchTranscripts), which sends "transcript-changed" {path, size} through `emit`, on the main
// thread, for every transcript change. A second call adds a second watcher, so each change is
// then sent twice. The watches are set up on a thread of their own, and the reply, null, comes
// once they are in place: a change made after the reply is reported. A root that does not
// exist yet is waited for and followed once it appears. A watch that cannot start (the root is
// no folder, the system refuses) replies with the system's reason. The watchers live as long as
// the command.
Command watchCommand(EmitEvent emit);

}  // namespace tallywise
