// tallywise-devserver: the page and the app's commands over HTTP, for working on the page in
// a browser. A developer tool, never installed with the app.
//
//   tallywise-devserver     prints the page URL as its first stdout line, then serves until
//                           interrupted; `kill -USR1 <pid>` broadcasts "check-updates", as the
//                           tray's update item does in the app.
// The projects root follows $HOME exactly as in the app.
#include <glib-unix.h>
#include <glib.h>

#include <csignal>
#include <cstdio>

#include "dev_server.h"
#include "transcript_commands.h"

int main() {
  using namespace tallywise;
  CommandTable commands;
  for (Command& command : transcriptCommands()) commands.add(std::move(command));
  commands.add(versionCommand());

  Result<std::unique_ptr<DevServer>> started = DevServer::start(commands);
  if (!started.ok()) {
    std::fprintf(stderr, "tallywise-devserver: %s\n", started.error().c_str());
    return 1;
  }
  std::unique_ptr<DevServer> server = std::move(started).value();
  std::printf("%s\n", server->pageUrl().c_str());
  std::fflush(stdout);

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  const auto quit = +[](gpointer data) -> gboolean {
    g_main_loop_quit(static_cast<GMainLoop*>(data));
    return G_SOURCE_REMOVE;
  };
  g_unix_signal_add(SIGINT, quit, loop);
  g_unix_signal_add(SIGTERM, quit, loop);
  g_unix_signal_add(SIGUSR1, +[](gpointer data) -> gboolean {
    static_cast<DevServer*>(data)->broadcast("check-updates", nullptr);
    return G_SOURCE_CONTINUE;
  }, server.get());
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  return 0;
}
