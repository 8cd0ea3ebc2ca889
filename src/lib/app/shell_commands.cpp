/*
 * Builds the page commands that reach the desktop: opening links, saving exports, showing notices,
 * and ending or restarting the program. Most handlers capture the Shell by reference and call it
 * when invoked. The two paths that start other programs, the link opener and the restart, first
 * strip the web view's variables from the environment they pass on. GLib failures are copied into
 * a Failure before the GError is freed.
 */
#include "shell_commands.h"

#include "export_command.h"
#include "usage_notice_command.h"
#include "web_view_environment.h"

#include <gio/gio.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace tallywise {
namespace {

// The schemes the page may hand to the desktop; anything else (file:, custom handlers) could
// start arbitrary programs.
constexpr std::array<std::string_view, 4> kOpenedSchemes = {"http", "https", "mailto", "tel"};

// Relies on the command table having checked that "url" is present and a text, as its
// ArgKind::text entry below demands.
CommandResult openUrl(const Json& args) {
  const std::string& url = args["url"].get_ref<const std::string&>();
  const char* scheme = g_uri_peek_scheme(url.c_str());  // lower case, owned by GLib
  if (scheme == nullptr || std::find(kOpenedSchemes.begin(), kOpenedSchemes.end(), scheme) == kOpenedSchemes.end()) return Failure{"open_url: only http, https, mailto and tel links are opened"};
  GAppLaunchContext* context = g_app_launch_context_new();
  // Unset in the launch context only, so the handler starts without these variables while this
  // process keeps its own.
  for (const std::string& name : webViewVariables()) g_app_launch_context_unsetenv(context, name.c_str());
  GError* error = nullptr;
  const bool opened = g_app_info_launch_default_for_uri(url.c_str(), context, &error);
  g_object_unref(context);
  if (!opened) {
    Failure failure{std::string("open_url: ") + error->message};
    g_error_free(error);
    return failure;
  }
  return Json(nullptr);
}

// Starts `program` with the arguments of `argv` after its first element.
CommandResult startAgain(const std::filesystem::path& program, const std::vector<std::string>& argv) {
  if (program.empty()) return Failure{"process_restart: the running program cannot be found"};
  // The program's path takes the place of argv's first element: {"app", "--x"} becomes {program,
  // "--x", nullptr}. The pointers borrow from `program` and `argv`, which outlive the spawn call.
  std::vector<gchar*> args{const_cast<gchar*>(program.c_str())};
  for (std::size_t i = 1; i < argv.size(); ++i) args.push_back(const_cast<gchar*>(argv[i].c_str()));
  args.push_back(nullptr);
  // The new process sets the web view's variables itself, so that it knows them for its own.
  gchar** environment = g_get_environ();
  // g_environ_unsetenv consumes the list it is given and returns the one to use from then on, so
  // the result must be assigned back.
  for (const std::string& name : webViewVariables()) environment = g_environ_unsetenv(environment, name.c_str());
  GError* error = nullptr;
  const bool started = g_spawn_async(nullptr, args.data(), environment, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error);
  g_strfreev(environment);
  if (!started) {
    Failure failure{std::string("process_restart: ") + error->message};
    g_error_free(error);
    return failure;
  }
  return Json(nullptr);
}

}  // namespace

std::filesystem::path runningProgram() {
  gchar* self = g_file_read_link("/proc/self/exe", nullptr);
  // The empty path is what later makes startAgain refuse a restart.
  if (self == nullptr) return {};
  std::filesystem::path program = self;
  g_free(self);
  return program;
}

std::vector<Command> shellCommands(Shell& shell, std::filesystem::path program, std::vector<std::string> argv) {
  return {
      syncCommand("open_url", {{"url", ArgKind::text}}, openUrl),
      saveExportCommand([&shell](const std::string& name, std::function<void(std::optional<std::string>)> chosen) {
        shell.askSavePath(name, std::move(chosen));
      }),
      usageNoticeCommand([&shell](const std::string& id, const std::string& title, const std::string& body) {
        shell.notify(id, title, body);
      }),
      syncCommand("process_exit", {},
                  [&shell](const Json&) -> CommandResult {
                    shell.quit();
                    return Json(nullptr);
                  }),
      syncCommand("process_restart", {},
                  [&shell, program = std::move(program), argv = std::move(argv)](const Json&) -> CommandResult {
                    CommandResult started = startAgain(program, argv);
                    // Quitting only after a successful start keeps this instance running when the
                    // new one cannot be launched.
                    if (started.ok()) shell.quit();
                    return started;
                  }),
  };
}

}  // namespace tallywise
