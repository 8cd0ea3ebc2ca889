// The real app's top-level window on an X display, found by its fixed title: what the app's
// smoke test and its launch benchmark both look for.
#pragma once

#include <X11/Xlib.h>

namespace tallywise {

// The top-level window carrying the app's title, or 0; with `viewableOnly`, only once it is
// mapped and viewable.
Window findAppWindow(Display* display, bool viewableOnly);

// Asks `window` to close as a window manager's close button does: a WM_DELETE_WINDOW client
// message (xdotool's windowclose destroys the window instead).
void requestClose(Display* display, Window window);

}  // namespace tallywise
