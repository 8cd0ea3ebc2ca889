// The updater as page commands. Both work on a worker thread and reply on the main thread.
//
// update_check (no arguments): null when no update is offered, otherwise the update handle
//   {id, currentVersion, version, date, body, rawJson, canInstall}: `id` names the offer for the
//   install, `date` and `body` are the manifest's `pub_date` and `notes` or null, `rawJson` the
//   manifest, `canInstall` whether this copy can replace itself (false for a package manager's).
//   Only the latest check's handle stays valid.
// update_download_and_install (id: text, channel: text): downloads, verifies and installs the
//   offer `id`, sending each progress event ({"event": "Started" | "Progress" | "Finished",
//   "data": …}) as the host event named `channel`; replies null once installed. One install
//   at a time.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "command_table.h"
#include "update_settings.h"

namespace tallywise {

std::vector<Command> updateCommands(UpdateSettings settings, EmitEvent emit);

}  // namespace tallywise
