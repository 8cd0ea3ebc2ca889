// tallywise-devserver: the page and the app's commands over HTTP, for working on the page in
// a browser. A developer tool, never installed with the app.
//
//   tallywise-devserver [--update-endpoint URL] [--update-pubkey KEY] [--install-dir DIR]
//                       [--models-url URL] [--export-path FILE] [--notices-path FILE]
//     prints the page URL as its first stdout line, then serves until interrupted;
//     `kill -USR1 <pid>` broadcasts "check-updates", as the tray's update item does in the app.
//     The page's restart request (process_restart, sent after an installed update) ends the
//     server with status 0, as it ends the app; nothing starts again, so a test sees the exit.
//     The updater uses the app's built-in endpoint and key unless told otherwise: URL may be
//     plain http:// here (a loopback server needs no certificate), KEY is the base64 text of a
//     minisign public-key file, DIR the install tree an update replaces (without it, installs
//     fail). The page fetches the model list the app was built with unless --models-url names
//     another (any address fetch_url takes, so a test's loopback server on plain http:// too).
//     There is no save dialog: an export is written to --export-path's FILE; without one it is
//     answered as a cancelled dialog. Desktop notifications (notify_usage) are appended to
//     --notices-path's FILE as JSON lines {"id","title","body"}; without one they are dropped.
// The projects root follows $HOME exactly as in the app.
#include <glib-unix.h>
#include <glib.h>

#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "dev_server.h"
#include "export_command.h"
#include "host_commands.h"
#include "usage_notice_command.h"

namespace {

constexpr char kUsage[] =
    "usage: tallywise-devserver [--update-endpoint URL] [--update-pubkey KEY] [--install-dir DIR]"
    " [--models-url URL] [--export-path FILE] [--notices-path FILE]\n";

struct Options {
  tallywise::UpdateSettings update;
  std::string modelsUrl;  // empty: the page keeps the address it was built with
  std::string exportPath;  // where save_export writes; empty: it is refused
  std::string noticesPath;  // where notify_usage's notifications are appended; empty: dropped
};

// The built-in settings with the command line's overrides, or nothing on a misuse.
std::optional<Options> readOptions(int argc, char** argv) {
  Options options{tallywise::builtInUpdateSettings({}), {}, {}, {}};
  tallywise::UpdateSettings& settings = options.update;
  settings.plainHttpAllowed = true;
  for (int i = 1; i < argc; i += 2) {
    const std::string_view flag = argv[i];
    if (i + 1 >= argc) return std::nullopt;
    const char* value = argv[i + 1];
    if (flag == "--update-endpoint") {
      settings.endpoint = value;
    } else if (flag == "--update-pubkey") {
      settings.publicKey = value;
    } else if (flag == "--install-dir") {
      std::error_code error;
      std::filesystem::path root = std::filesystem::absolute(value, error).lexically_normal();
      if (error) return std::nullopt;
      settings.installRoot = root.has_filename() ? root : root.parent_path();  // "dir/" names dir
    } else if (flag == "--models-url" && *value != '\0') {
      options.modelsUrl = value;
    } else if (flag == "--export-path" && *value != '\0') {
      options.exportPath = value;
    } else if (flag == "--notices-path" && *value != '\0') {
      options.noticesPath = value;
    } else {
      return std::nullopt;
    }
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tallywise;
  std::optional<Options> options = readOptions(argc, argv);
  if (!options) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::unique_ptr<DevServer> server;
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  const auto quit = +[](gpointer data) -> gboolean {
    g_main_loop_quit(static_cast<GMainLoop*>(data));
    return G_SOURCE_REMOVE;
  };
  CommandTable commands = hostCommands(std::move(options->update), [&server](std::string_view event, std::string_view payload) {
    server->broadcast(event, payload);
  });
  commands.add(syncCommand("process_restart", {}, [loop, quit](const Json&) -> CommandResult {
    g_idle_add(quit, loop);  // after the reply is handed over, not in the middle of it
    return Json(nullptr);
  }));

  commands.add(saveExportCommand([path = options->exportPath](const std::string&, std::function<void(std::optional<std::string>)> chosen) {
    chosen(path.empty() ? std::nullopt : std::optional<std::string>(path));
  }));

  commands.add(usageNoticeCommand([path = options->noticesPath](const std::string& id, const std::string& title, const std::string& body) {
    if (path.empty()) return;
    if (std::FILE* out = std::fopen(path.c_str(), "a")) {
      const std::string line = Json{{"id", id}, {"title", title}, {"body", body}}.dump() + "\n";
      std::fputs(line.c_str(), out);
      std::fclose(out);
    }
  }));

  Result<std::unique_ptr<DevServer>> started = DevServer::start(commands, options->modelsUrl);
  if (!started.ok()) {
    std::fprintf(stderr, "tallywise-devserver: %s\n", started.error().c_str());
    return 1;
  }
  server = std::move(started).value();
  std::printf("%s\n", server->pageUrl().c_str());
  std::fflush(stdout);

  g_unix_signal_add(SIGINT, quit, loop);
  g_unix_signal_add(SIGTERM, quit, loop);
  g_unix_signal_add(SIGUSR1, +[](gpointer data) -> gboolean {
    static_cast<DevServer*>(data)->broadcast("check-updates", "null");
    return G_SOURCE_CONTINUE;
  }, server.get());
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  return 0;
}
