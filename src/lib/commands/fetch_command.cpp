#include "fetch_command.h"

#include <memory>
#include <thread>
#include <utility>

#include "dispatch.h"
#include "fetch_url.h"

namespace tallywise {

Command fetchCommand() {
  auto run = [](const Json& args, Reply reply) {
    std::thread([url = args["url"].get<std::string>(), reply = std::move(reply)]() mutable {
      auto fetched = std::make_shared<Result<std::string>>(fetchUrl(url));
      dispatch([fetched, reply = std::move(reply)] {
        if (!fetched->ok()) return reply(Failure{fetched->error()});
        reply(Json(std::move(*fetched).value()));
      });
    }).detach();
  };
  return Command{"fetch_url", {{"url", ArgKind::text}}, std::move(run)};
}

}  // namespace tallywise
