// The app's URI scheme: the embedded page and the command channel, served from memory.
// Private to the GTK shell.
#pragma once

#include <webkit2/webkit2.h>

#include "command_table.h"

namespace tallywise {

// Where the main window's page starts.
inline constexpr char kPageEntryUri[] = "tallywise://app/index.html";

// Serves tallywise://app/: GET of an embedded asset's path, and POST /ipc/<command> through
// `commands` (200 with the JSON result, 400 with the JSON error text; a body over
// its command's limit (CommandTable::maxBodyBytes) 413, unparsed). Other hosts answer 403, unknown paths 404, other methods on
// /ipc/ 405. Main thread only; `commands` must outlive
// `context`.
void registerPageScheme(WebKitWebContext* context, const CommandTable& commands);

}  // namespace tallywise
