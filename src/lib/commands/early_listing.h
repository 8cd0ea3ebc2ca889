// A listing of the projects folder made while the page loads, for the page's first scan.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace tallywise {

class ParseAhead;

// The listing list_transcripts gives: the projects root's TranscriptInfo list as JSON text.
// Early or not, a listing is made by this one function, so equal folders give equal texts.
[[nodiscard]] std::string listingText();

// How old an early listing may be when the page asks for it. The page's first scan starts
// within a second or so of launch, and the files it lists may grow meanwhile as they may
// between any listing and the reads that follow it (the next scan sees the new size). A page
// that asks later than this gets a listing made afresh.
inline constexpr std::chrono::milliseconds kEarlyListingMaxAge{5000};

// The listing list_transcripts would give, made before the page asks for it: the app starts it
// as it opens its window, so the first scan does not wait for a walk of thousands of files
// while the page loading beside it holds the cores.
class EarlyListing {
 public:
  // Lists the projects root on a worker thread, starting now; with `parseAhead`, then parses
  // the listed files ahead of the page's first scan (see ParseAhead). Any thread.
  static std::shared_ptr<EarlyListing> start(bool parseAhead = false,
                                             std::chrono::milliseconds maxAge = kEarlyListingMaxAge);

  // The parse ahead started on the listing once it was made; none when not asked for, or not
  // started yet. Any thread.
  std::shared_ptr<ParseAhead> parseAhead();

  // The listing's JSON text, as list_transcripts writes it, the first time this is called,
  // when the listing started at most `maxAge` before; waits for it if it is still being made.
  // Nothing on every later call, or when it is older. Any thread.
  std::optional<std::string> take();

 private:
  explicit EarlyListing(std::chrono::milliseconds maxAge) : maxAge_(maxAge) {}

  const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  const std::chrono::milliseconds maxAge_;
  std::mutex mutex_;
  std::condition_variable made_;
  std::optional<std::string> text_;  // guarded by mutex_
  bool done_ = false;                // guarded by mutex_
  bool taken_ = false;               // guarded by mutex_
  std::shared_ptr<ParseAhead> ahead_;  // guarded by mutex_
};

}  // namespace tallywise
