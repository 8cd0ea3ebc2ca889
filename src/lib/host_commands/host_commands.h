// The command table every host serves the page with.
#pragma once

#include <memory>

#include "command_table.h"
#include "early_listing.h"
#include "live_command.h"
#include "update_commands.h"
#include "update_settings.h"

namespace tallywise {

// A table holding the commands the app and tallywise-devserver both answer: list_transcripts
// (whose first call takes `early`'s listing, if given), read_from, app_version, start_watch,
// follow_live, fetch_url, and the updater's commands working with `update`; `emit` delivers the
// host events they send (it is called only once the page runs, so it may reach a window or
// server made after the table), `showAlert` the live tracker's alerts (none without it). A host
// adds its own commands to the table. Main thread only.
CommandTable hostCommands(UpdateSettings update, EmitEvent emit, ShowAlert showAlert = nullptr,
                          std::shared_ptr<EarlyListing> early = nullptr);

}  // namespace tallywise
