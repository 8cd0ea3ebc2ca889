#include "startup.h"

#include <cstdio>

#include "host_commands.h"
#include "identity.h"
#include "shell.h"
#include "shell_commands.h"
#include "tray.h"
#include "web_view_environment.h"

namespace tallywise {
namespace {

int fatal(const std::string& reason) {
  std::fprintf(stderr, "tallywise: cannot start: %s\n", reason.c_str());
  return 1;
}

void toggle(Shell& shell) {
  if (shell.mainVisible()) {
    shell.hideMain();
  } else {
    shell.showMain();
    shell.focusMain();
  }
}

}  // namespace

int runApp(int argc, char** argv) {
  setWebViewEnvironment();
  const std::filesystem::path program = runningProgram();
  std::unique_ptr<Shell> shell;
  // The history's listing is made while the window opens and the page loads, which is when
  // the page would otherwise wait for it. On a first launch the page's first scan will ask for
  // every transcript, so they are parsed then too, on the core WebKit's start leaves idle.
  CommandTable commands = hostCommands(
      builtInUpdateSettings(program),
      [&shell](std::string_view event, std::string_view payload) { shell->broadcast(event, payload); },
      [&shell](const LiveAlert& alert) {
        // One per kind and session: a newer one of the two replaces the older.
        const char* kind = alert.kind == LiveAlertKind::cacheExpiring ? "cache:" : "context:";
        shell->notify(kind + alert.path, alert.title, alert.body);
      },
      EarlyListing::start(!pageDataExists()));

  // Closing hides the window while a tray icon can bring it back: the page stays loaded and
  // keeps following live sessions. Without one, closing ends the app, as Exit does.
  std::unique_ptr<Tray> tray;
  Result<std::unique_ptr<Shell>> opened =
      Shell::open({.commands = &commands,
                   .onCloseRequest =
                       [&shell, &tray] {
                         if (tray != nullptr && tray->shown()) {
                           shell->hideMain();
                         } else {
                           shell->quit();
                         }
                       },
                   .onNotificationClicked = [&shell] { shell->broadcast("show-view", "\"live\""); }});
  if (!opened.ok()) return fatal(opened.error());
  shell = std::move(opened).value();
  if (shell == nullptr) return 0;  // the running instance presents its window
  for (Command& command : shellCommands(*shell, program, {argv, argv + argc})) commands.add(std::move(command));

  Result<std::unique_ptr<Tray>> created = Tray::create({
      .id = "main-tray",
      .tooltip = std::string(kWindowTitle),
      .items = {{"show", "Show Tallywise"}, {"check_updates", "Check for Updates…"}},
      .onMenuItem =
          [&shell](std::string_view id) {
            if (id == "show") {
              shell->showMain();
              shell->focusMain();
            } else if (id == "check_updates") {
              shell->broadcast("check-updates", "null");
            }
          },
      .onLeftClick = [&shell] { toggle(*shell); },
  });
  if (!created.ok()) return fatal(created.error());
  tray = std::move(created).value();

  shell->run();
  return 0;
}

}  // namespace tallywise
