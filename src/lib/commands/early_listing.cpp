#include "early_listing.h"

#include <new>
#include <utility>

#include "list_transcripts.h"
#include "projects_root.h"
#include "record_json.h"
#include "worker.h"

namespace tallywise {

std::string listingText() { return toJson(listTranscripts(projectsRoot())); }

std::shared_ptr<EarlyListing> EarlyListing::start(std::chrono::milliseconds maxAge) {
  std::shared_ptr<EarlyListing> early(new EarlyListing(maxAge));
  runOnWorker([early] {
    std::optional<std::string> text;
    try {
      text = listingText();
    } catch (const std::bad_alloc&) {
      // Nothing made: the page's call lists afresh, and fails there if memory is still short.
    }
    const std::lock_guard lock(early->mutex_);
    early->text_ = std::move(text);
    early->done_ = true;
    early->made_.notify_all();
  });
  return early;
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
