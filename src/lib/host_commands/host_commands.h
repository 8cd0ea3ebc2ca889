// The command table every host serves the page with.
#pragma once

#include "command_table.h"
#include "update_commands.h"
#include "update_settings.h"

namespace tallywise {

// A table holding the commands the app and tallywise-devserver both answer: list_transcripts,
// read_from, app_version, start_watch, fetch_url, and the updater's commands working with
// `update`; `emit` delivers the host events they send (it is called only once the page runs,
// so it may reach a window or server made after the table). A host adds its own commands to
// the table. Main thread only.
CommandTable hostCommands(UpdateSettings update, EmitEvent emit);

}  // namespace tallywise
