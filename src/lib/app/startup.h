// The app's start-up: commands, the main window, the tray, then the event loop.
#pragma once

namespace tallywise {

// Runs the app until the tray's Exit item or the page's exit or restart. Returns the process
// status: 0, or 1 after one line on stderr when start-up cannot work (no display, no icon, no
// tray). Main thread; once per process.
int runApp(int argc, char** argv);

}  // namespace tallywise
