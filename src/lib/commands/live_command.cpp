#include "live_command.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "coaching_json.h"
#include "dispatch.h"
#include "live_tracker.h"
#include "projects_root.h"
#include "record_json.h"
#include "transcript_watch.h"
#include "worker.h"

namespace tallywise {
namespace {

// The latest list waiting for the main thread.
struct PendingList {
  std::mutex mutex;
  std::optional<std::string> latest;
};

struct Following {
  std::unique_ptr<LiveTracker> tracker;
  std::unique_ptr<TreeWatch> watch;
  bool starting = false;
};

}  // namespace

std::vector<Command> liveCommands(EmitEvent emit, ShowAlert showAlert) {
  auto following = std::make_shared<Following>();
  auto pending = std::make_shared<PendingList>();
  auto run = [following, pending, emit = std::move(emit), showAlert = std::move(showAlert)](const Json& args, Reply reply) {
    Result<ModelList> models = readRecordList<ModelPrice>(toJsonText(args["models"]));
    if (!models.ok()) return reply(Failure{"follow_live: argument \"models\": " + models.error()});
    const bool alerts = args["notifications"].get<bool>() && showAlert != nullptr;
    if (following->tracker == nullptr) {
      following->tracker = std::make_unique<LiveTracker>(
          projectsRoot(), std::move(models).value(), CoachConfig{},
          LiveTrackerListener{
              .published =
                  [pending, emit](std::string list) {
                    const std::lock_guard lock(pending->mutex);
                    if (std::exchange(pending->latest, std::move(list)).has_value()) return;
                    dispatch([pending, emit] {
                      std::optional<std::string> latest;
                      {
                        const std::lock_guard taken(pending->mutex);
                        latest = std::exchange(pending->latest, std::nullopt);
                      }
                      if (latest) emit("live-sessions", *latest);
                    });
                  },
              .alert = [showAlert](LiveAlert alert) {
                if (showAlert) dispatch([showAlert, alert = std::move(alert)] { showAlert(alert); });
              },
          });
    } else {
      following->tracker->setModels(std::move(models).value());
    }
    following->tracker->setAlerts(alerts);
    if (following->watch != nullptr || following->starting) return reply(Json(nullptr));

    following->starting = true;
    // Walking a large tree to watch it takes time the main thread does not have.
    LiveTracker* tracker = following->tracker.get();
    runOnWorker([following, tracker, reply = std::move(reply)]() mutable {
      auto opened = std::make_shared<Result<std::unique_ptr<TreeWatch>>>(watchTranscripts(
          projectsRoot(), {.changed = [tracker](TranscriptChange change) { tracker->changed(std::move(change.path)); },
                           .removed = [tracker](const std::string& path) { tracker->removed(path); }}));
      dispatch([following, opened, reply = std::move(reply)] {
        following->starting = false;
        if (!opened->ok()) return reply(Failure{"the transcripts cannot be watched: " + opened->error()});
        following->watch = std::move(*opened).value();
        reply(Json(nullptr));
      });
    });
  };
  // On the main thread, where follow_live makes the tracker; its text is written as JSON already.
  Command sources = syncCommand("live_call_sources", {}, [following](const Json&) -> CommandResult {
    return Json(toJson(following->tracker != nullptr ? following->tracker->callSources() : std::vector<CallSource>{}));
  });
  sources.writesJson = true;
  return {Command{"follow_live", {{"models", ArgKind::list}, {"notifications", ArgKind::flag}}, std::move(run)}, std::move(sources)};
}

}  // namespace tallywise
