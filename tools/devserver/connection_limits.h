// What keeps a libsoup server's connections from piling up: clients that go silent and
// clients that leave.
#pragma once

#include <libsoup/soup.h>

namespace tallywise {

// A peer that sends nothing for this long while the server waits on it (for a request's
// headers or body, or for the next request on a kept-alive connection) loses its connection.
// Waits with nothing to read (a command still running, an event stream between events) are
// not counted.
inline constexpr guint kIdleTimeoutSeconds = 30;

// Applies kIdleTimeoutSeconds to every connection of `server`, and closes each kept-alive
// connection whose client has left or gone idle between requests: libsoup 3.2 reads the
// client's end of stream there but never closes its socket, so every keep-alive client that
// left would hold a descriptor until the process ends. Main thread, before the server listens.
void limitConnections(SoupServer* server);

}  // namespace tallywise
