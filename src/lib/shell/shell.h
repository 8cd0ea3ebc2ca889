// The desktop shell: the main window with its webview showing the embedded page, the page's
// command channel and host-to-page events, and the event loop. GTK and WebKit stay behind it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "command_table.h"
#include "result.h"

namespace tallywise {

struct ShellOptions {
  // The page's commands, served at POST /ipc/<command>; must outlive the shell.
  const CommandTable* commands = nullptr;
  // Called instead of closing when the main window is asked to close (title bar, Alt+F4).
  std::function<void()> onCloseRequest;
  // Called once the window is presented after the user clicked one of its notifications.
  std::function<void()> onNotificationClicked;
};

// Whether the page has kept data on this machine before: WebKit's data folder for the app (under
// the user's data folder, named for the program) exists. False on a first launch, when the
// page's store is empty and its first scan asks for every transcript. Any thread.
[[nodiscard]] bool pageDataExists();

class Shell {
 public:
  // Opens the display and the one window, labelled "main": the fixed title, 1200 × 800,
  // visible, the application icon as default window icon, showing the page's index.html from
  // the embedded assets. The app is one instance per session bus: when another already runs,
  // it is asked to present its window, and the result is null. Fails with a one-line reason
  // when there is no display or no icon. Main thread only, once per process, after
  // setWebViewEnvironment.
  static Result<std::unique_ptr<Shell>> open(ShellOptions options);
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Runs the event loop until quit(). Main thread only.
  void run();
  // Ends the event loop (run() returns). Main thread only.
  void quit();

  // The main window's operations. Main thread only.
  void showMain();
  void hideMain();
  void focusMain();
  bool mainVisible() const;

  // Shows a desktop notification with the application's icon, replacing any earlier one of the
  // same `id`; clicking it presents the main window and calls onNotificationClicked. Goes to
  // the desktop's notification service through the application's bus name (GNotification); with
  // no session bus it is dropped. Main thread only.
  void notify(const std::string& id, const std::string& title, const std::string& body);

  // Asks where to save a file suggested as `name` with the desktop's save dialog (over the main
  // window; the desktop's portal where there is one), confirming before it replaces a file; tells
  // `chosen` the path, or nothing when cancelled. Main thread.
  void askSavePath(const std::string& name, std::function<void(std::optional<std::string>)> chosen);

  // Delivers `event` with the JSON text `payloadJson` to every page listener of that name. An
  // event sent while no page listens is lost. Main thread only.
  void broadcast(std::string_view event, std::string_view payloadJson);

 private:
  struct Impl;
  explicit Shell(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace tallywise
