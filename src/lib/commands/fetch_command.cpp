#include "fetch_command.h"

#include <utility>

#include "fetch_url.h"

namespace tallywise {

Command fetchCommand() {
  return workerCommand("fetch_url", {{"url", ArgKind::text}}, [](const Json& args) -> CommandResult {
    Result<std::string> fetched = fetchUrl(args["url"].get_ref<const std::string&>());
    if (!fetched.ok()) return Failure{fetched.error()};
    return Json(std::move(fetched).value());
  });
}

}  // namespace tallywise
