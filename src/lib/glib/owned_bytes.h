// Handing C++ strings to GLib without copying them.
#pragma once

#include <glib.h>

#include <string>

namespace tallywise {

// A GBytes that owns `text` and frees it with the last reference: replies of hundreds of MB
// reach GLib, libsoup and WebKit without a copy. Any thread; the caller holds one reference.
GBytes* bytesOwning(std::string text);

}  // namespace tallywise
