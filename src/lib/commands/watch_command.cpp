#include "watch_command.h"

#include <memory>
#include <utility>
#include <vector>

#include "dispatch.h"
#include "projects_root.h"
#include "transcript_watch.h"
#include "utf8.h"
#include "worker.h"

namespace tallywise {

Command watchCommand(EmitEvent emit) {
  // Held by the command, so the watchers stop when the command table goes.
  auto watchers = std::make_shared<std::vector<std::unique_ptr<TreeWatch>>>();
  auto run = [watchers, emit = std::move(emit)](const Json&, Reply reply) {
    // Walking a large tree to watch it takes time the main thread does not have.
    runOnWorker([watchers, emit, reply = std::move(reply)]() mutable {
      auto opened = std::make_shared<Result<std::unique_ptr<TreeWatch>>>(
          watchTranscripts(projectsRoot(), {.changed = [emit](TranscriptChange change) {
                             // Spelt as a TranscriptInfo spells it.
                             std::string payload = toJsonText(
                                 Json{{"path", decodeUtf8Lossy(std::move(change.path))}, {"size", change.size}});
                             dispatch([emit, payload = std::move(payload)] { emit("transcript-changed", payload); });
                           }}));
      dispatch([watchers, opened, reply = std::move(reply)] {
        if (!opened->ok()) return reply(Failure{"the transcripts cannot be watched: " + opened->error()});
        watchers->push_back(std::move(*opened).value());
        reply(Json(nullptr));
      });
    });
  };
  return Command{"start_watch", {}, std::move(run)};
}

}  // namespace tallywise
