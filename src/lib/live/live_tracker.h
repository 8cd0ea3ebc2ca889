// The live tracker: follows every transcript that changes while it runs, keeps what it read of
// each, and publishes the sessions that are live, and the desktop alerts about them, from a
// thread of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "live_alerts.h"
#include "records.h"
#include "usage_windows.h"

namespace tallywise {

struct LiveTrackerListener {
  // The live list as JSON text: an array of LiveSession records, main sessions first, then
  // subagents, the most recently active first within each; each carries its last turn only,
  // which is all the Live Coach reads of the turns. Called once per burst of changes handled.
  std::function<void(std::string listJson)> published;
  // An alert now due (checkAlerts), while alerts are on.
  std::function<void(LiveAlert alert)> alert;
};

// Milliseconds since the Unix epoch.
using MsClock = std::function<std::int64_t()>;
std::int64_t systemNowMs();

class LiveTracker {
 public:
  // Follows transcripts below the projects root `root`, opened as read_from opens them, and
  // summarises them under `models` and `config`. Both listener functions run on the tracker's
  // thread, one call at a time.
  LiveTracker(std::string root, ModelList models, CoachConfig config, LiveTrackerListener listener,
              MsClock now = systemNowMs);
  // Stops the thread; no listener call runs or follows once this returns.
  ~LiveTracker();
  LiveTracker(const LiveTracker&) = delete;
  LiveTracker& operator=(const LiveTracker&) = delete;

  // The transcript at `path` (root + "/" + the path below, as the file system spells it)
  // changed. Changes that come while others are handled are handled together, a file that
  // changed several times read once, and published once. Any thread.
  void changed(std::string path);
  // The transcript at `path` is gone: it is forgotten. Any thread.
  void removed(std::string path);
  // Re-prices every live session under `models` without reading a file, and publishes. Any
  // thread.
  void setModels(ModelList models);
  // Turns the alerts on or off (on at the start). Any thread.
  void setAlerts(bool on);
  // The call sources (callSource) of the sessions of the last list published, in its order:
  // what the list leaves out of their summaries. Any thread.
  std::vector<CallSource> callSources() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tallywise
