#include "update_commands.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "dispatch.h"
#include "identity.h"
#include "install_tree.h"
#include "updater.h"
#include "worker.h"

namespace tallywise {
namespace {

// What the two commands share, touched on the main thread only.
struct UpdaterState {
  UpdateSettings settings;
  EmitEvent emit;
  std::uint64_t checks = 0;
  std::optional<std::pair<std::string, UpdateOffer>> offer;  // the latest check's, by id
  bool installing = false;
};

Json nullable(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// `canInstall`: whether this copy replaces itself (the tarball's tree); a package manager's
// copy is only told of the new version.
Json handle(const std::string& id, const UpdateOffer& offer, bool canInstall) {
  return {{"id", id},
          {"currentVersion", kVersion},
          {"version", offer.version},
          {"date", nullable(offer.date)},
          {"body", nullable(offer.notes)},
          {"rawJson", offer.manifest},
          {"canInstall", canInstall}};
}

void check(const std::shared_ptr<UpdaterState>& state, Reply reply) {
  const bool canInstall = !state->settings.installRoot.empty() && checkReplaceable(state->settings.installRoot).ok();
  onWorker<std::optional<UpdateOffer>>([settings = state->settings] { return checkForUpdate(settings); },
                                       [state, reply, canInstall](Result<std::optional<UpdateOffer>> outcome) {
                                         if (!outcome.ok()) return reply(Failure{outcome.error()});
                                         std::optional<UpdateOffer> offer = std::move(outcome).value();
                                         if (!offer) {
                                           state->offer.reset();
                                           return reply(Json(nullptr));
                                         }
                                         std::string id = "update-" + std::to_string(++state->checks);
                                         Json answer = handle(id, *offer, canInstall);
                                         state->offer.emplace(std::move(id), std::move(*offer));
                                         reply(std::move(answer));
                                       });
}

void install(const std::shared_ptr<UpdaterState>& state, const Json& args, Reply reply) {
  const std::string& id = args["id"].get_ref<const std::string&>();
  if (!state->offer || state->offer->first != id) {
    return reply(Failure{"update_download_and_install: no offered update has the id \"" + id + "\"; check again"});
  }
  if (state->installing) return reply(Failure{"update_download_and_install: an update is already being installed"});
  state->installing = true;
  ProgressSink progress = [emit = state->emit, channel = args["channel"].get<std::string>()](Json event) {
    dispatch([emit, channel, event = toJsonText(event)] { emit(channel, event); });
  };
  onWorker<std::monostate>(
      [settings = state->settings, offer = state->offer->second, progress] {
        return downloadAndInstall(settings, offer, progress);
      },
      [state, reply](Result<std::monostate> outcome) {
        state->installing = false;
        reply(outcome.ok() ? CommandResult(Json(nullptr)) : CommandResult(Failure{outcome.error()}));
      });
}

}  // namespace

std::vector<Command> updateCommands(UpdateSettings settings, EmitEvent emit) {
  auto state = std::make_shared<UpdaterState>();
  state->settings = std::move(settings);
  state->emit = std::move(emit);
  return {
      Command{"update_check", {}, [state](const Json&, Reply reply) { check(state, std::move(reply)); }},
      Command{"update_download_and_install",
              {{"id", ArgKind::text}, {"channel", ArgKind::text}},
              [state](const Json& args, Reply reply) { install(state, args, std::move(reply)); }},
  };
}

}  // namespace tallywise
