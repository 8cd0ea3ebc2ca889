// Asks the app's window to close as a window manager's close button does, for the tests that
// drive the real app from outside. Exits 1 when there is no display or no app window.
#include <X11/Xlib.h>

#include "app_window.h"

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 1;
  const Window window = tallywise::findAppWindow(display, false);
  if (window != 0) tallywise::requestClose(display, window);
  XCloseDisplay(display);
  return window != 0 ? 0 : 1;
}
