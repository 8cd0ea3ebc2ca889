#include "early_listing.h"

#include <new>
#include <utility>

#include "list_transcripts.h"
#include "parse_ahead.h"
#include "projects_root.h"
#include "record_json.h"
#include "worker.h"

namespace tallywise {

std::string listingText() { return toJson(listTranscripts(projectsRoot())); }

std::shared_ptr<EarlyListing> EarlyListing::start(bool parseAhead, std::chrono::milliseconds maxAge) {
  std::shared_ptr<EarlyListing> early(new EarlyListing(maxAge));
  runOnWorker([early, parseAhead] {
    std::optional<std::string> text;
    std::shared_ptr<ParseAhead> ahead;
    try {
      std::vector<TranscriptInfo> entries = listTranscripts(projectsRoot());
      text = toJson(entries);
      if (parseAhead) ahead = ParseAhead::start(projectsRoot(), std::move(entries));
    } catch (const std::bad_alloc&) {
      // Nothing made: the page's call lists afresh, and fails there if memory is still short.
    }
    const std::lock_guard lock(early->mutex_);
    early->text_ = std::move(text);
    early->ahead_ = std::move(ahead);
    early->done_ = true;
    early->made_.notify_all();
  });
  return early;
}

std::shared_ptr<ParseAhead> EarlyListing::parseAhead() {
  const std::lock_guard lock(mutex_);
  return ahead_;
}

std::optional<std::string> EarlyListing::take() {
  std::unique_lock lock(mutex_);
  if (taken_) return std::nullopt;
  taken_ = true;
  if (std::chrono::steady_clock::now() - started_ > maxAge_) return std::nullopt;
  made_.wait(lock, [this] { return done_; });
  return std::exchange(text_, std::nullopt);
}

}  // namespace tallywise
