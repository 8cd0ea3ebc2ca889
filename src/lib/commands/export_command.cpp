#include "export_command.h"

#include <glib.h>

#include <utility>

namespace tallywise {

Command saveExportCommand(SavePathAsker ask) {
  return Command{
      .name = "save_export",
      .args = {{"name", ArgKind::text}, {"text", ArgKind::text}},
      .run =
          [ask = std::move(ask)](const Json& args, Reply reply) {
            ask(args["name"].get<std::string>(), [text = args["text"].get<std::string>(), reply](std::optional<std::string> path) {
              if (!path) return reply(Json(nullptr));
              GError* error = nullptr;
              // Written beside the target and renamed over it: never half a file.
              if (!g_file_set_contents(path->c_str(), text.data(), static_cast<gssize>(text.size()), &error)) {
                Failure failure{"save_export: " + std::string(error->message)};
                g_error_free(error);
                return reply(std::move(failure));
              }
              reply(Json(*path));
            });
          },
  };
}

}  // namespace tallywise
