// `fetch_url` as a command: the page's one way to the network.
#pragma once

#include "command_table.h"

namespace tallywise {

// fetch_url (url: text): the body of a GET of `url` as text (fetchUrl), or its one-line error.
// The request runs on a worker thread, so the main loop never waits on the network, and
// its outcome comes back through dispatch(). Calls are independent and may run at once.
Command fetchCommand();

}  // namespace tallywise
