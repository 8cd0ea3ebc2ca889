#include "live_tracker.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "coaching_json.h"
#include "followed_file.h"
#include "live_session.h"
#include "open_transcript.h"
#include "session_summary.h"
#include "usage_windows.h"
#include "utf8.h"

namespace tallywise {
namespace {

struct Tail {
  std::uint64_t order = 0;  // when its path was first followed: ties in the list keep this order
  FollowedFile file;
  std::optional<LiveSession> state;
};

// Work handed to the thread, under the mutex.
struct Inbox {
  std::vector<std::string> changed;  // in the order first reported, each once
  std::unordered_set<std::string> queued;
  std::vector<std::string> removed;
  std::optional<ModelList> models;
  std::optional<bool> alerts;
  bool stopping = false;

  bool empty() const { return changed.empty() && removed.empty() && !models && !alerts; }
};

}  // namespace

std::int64_t systemNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

struct LiveTracker::Impl {
  const std::string root;
  ModelList models;
  const CoachConfig config;
  const LiveTrackerListener listener;
  const MsClock now;

  std::mutex mutex;
  std::condition_variable wake;
  Inbox inbox;

  // The call sources of the last list published, for any thread.
  mutable std::mutex sourcesMutex;
  std::vector<CallSource> published;

  // The thread's own.
  std::unordered_map<std::string, Tail> tails;  // by path as reported
  std::uint64_t nextOrder = 0;
  bool alerts = true;
  AlertMemory said;
  std::optional<std::int64_t> nextAlertMs;
  std::thread thread;

  Impl(std::string root, ModelList models, CoachConfig config, LiveTrackerListener listener, MsClock now)
      : root(std::move(root)), models(std::move(models)), config(config), listener(std::move(listener)),
        now(std::move(now)) {}

  void post(const std::function<void(Inbox&)>& change) {
    {
      const std::lock_guard lock(mutex);
      change(inbox);
    }
    wake.notify_one();
  }

  void run() {
    for (;;) {
      Inbox work;
      {
        std::unique_lock lock(mutex);
        const auto ready = [&] { return inbox.stopping || !inbox.empty(); };
        if (nextAlertMs) {
          wake.wait_for(lock, std::chrono::milliseconds(std::max<std::int64_t>(0, *nextAlertMs - now())), ready);
        } else {
          wake.wait(lock, ready);
        }
        if (inbox.stopping) return;
        work = std::exchange(inbox, Inbox{});
      }
      bool changed = false;
      if (work.alerts) alerts = *work.alerts;
      if (work.models) {
        models = std::move(*work.models);
        reprice();
        changed = true;
      }
      for (const std::string& path : work.removed) changed |= tails.erase(path) > 0;
      for (const std::string& path : work.changed) changed |= handle(path);
      if (changed) {
        publish();
      } else if (nextAlertMs && now() >= *nextAlertMs) {
        checkAlertsOf(shownList(liveInOrder()));
      }
    }
  }

  // Reads what was appended to the file and rebuilds its session; whether the list may have
  // changed. A file that cannot be read is forgotten: it is gone, or out of reach.
  bool handle(const std::string& path) {
    const Result<OpenFile> file = openTranscript(root, path);
    if (!file.ok()) return tails.erase(path) > 0;
    auto [at, added] = tails.try_emplace(path);
    Tail& tail = at->second;
    if (added) tail.order = nextOrder++;
    try {
      if (!followAppends(tail.file, file.value()).ok()) {
        tails.erase(at);
        return true;
      }
      tail.state = liveSession(decodeUtf8Lossy(path), tail.file.carry.offset, tail.file.parsed,
                               tail.file.calls.sources(), models, config, now());
    } catch (const std::bad_alloc&) {
      // The session is shown again once memory allows, read afresh at its next change.
      tails.erase(at);
    }
    return true;
  }

  void reprice() {
    for (auto& [path, tail] : tails) {
      if (!tail.state) continue;
      const SessionSummary& old = tail.state->summary;
      const TranscriptInfo entry{old.path, old.project, old.sessionId, old.fileSize, old.mtimeMs};
      tail.state->summary =
          summarizeSession(entry, tail.file.parsed, tail.state->turns, tail.file.calls.sources(), models, config);
    }
  }

  // Forgets the files whose sessions are past their live window at `at`.
  void dropPastWindow(std::int64_t at) {
    std::erase_if(tails, [&](const auto& entry) {
      const Tail& tail = entry.second;
      if (!tail.state) return false;
      // A subagent's work is over once its cache has gone; a main session may be resumed
      // within the cold-restart window.
      const auto window = static_cast<std::int64_t>(tail.state->isSubagent ? config.coldCacheGapMs
                                                                            : config.coldRestartWindowMs);
      return at - tail.state->lastActivityTs > window;
    });
  }

  // The live sessions in the published order.
  std::vector<const LiveSession*> liveInOrder() const {
    std::vector<std::pair<std::uint64_t, const LiveSession*>> live;
    for (const auto& [path, tail] : tails) {
      if (tail.state) live.emplace_back(tail.order, &*tail.state);
    }
    std::sort(live.begin(), live.end(), [](const auto& a, const auto& b) {
      if (a.second->isSubagent != b.second->isSubagent) return !a.second->isSubagent;
      if (a.second->lastActivityTs != b.second->lastActivityTs) return a.second->lastActivityTs > b.second->lastActivityTs;
      return a.first < b.first;
    });
    std::vector<const LiveSession*> ordered;
    ordered.reserve(live.size());
    for (const auto& entry : live) ordered.push_back(entry.second);
    return ordered;
  }

  // The sessions in the published order, as the Live Coach shows them.
  std::vector<LiveSession> shownList(const std::vector<const LiveSession*>& live) const {
    std::vector<LiveSession> shown;
    shown.reserve(live.size());
    for (const LiveSession* session : live) shown.push_back(withLastTurnOnly(*session));
    return shown;
  }

  void publish() {
    dropPastWindow(now());
    const std::vector<const LiveSession*> live = liveInOrder();
    const std::vector<LiveSession> shown = shownList(live);
    std::vector<CallSource> sources;
    sources.reserve(live.size());
    for (const LiveSession* session : live) sources.push_back(callSource(session->summary));
    {
      const std::lock_guard lock(sourcesMutex);
      published = std::move(sources);
    }
    listener.published(toJson(shown));
    checkAlertsOf(shown);
  }

  void checkAlertsOf(const std::vector<LiveSession>& shown) {
    nextAlertMs.reset();
    if (!alerts) return;
    AlertCheck check = checkAlerts(shown, now(), said);
    nextAlertMs = check.nextCheckMs;
    for (LiveAlert& alert : check.due) listener.alert(std::move(alert));
  }
};

LiveTracker::LiveTracker(std::string root, ModelList models, CoachConfig config, LiveTrackerListener listener,
                         MsClock now)
    : impl_(std::make_unique<Impl>(std::move(root), std::move(models), config, std::move(listener), std::move(now))) {
  impl_->thread = std::thread([impl = impl_.get()] { impl->run(); });
}

std::vector<CallSource> LiveTracker::callSources() const {
  const std::lock_guard lock(impl_->sourcesMutex);
  return impl_->published;
}

LiveTracker::~LiveTracker() {
  impl_->post([](Inbox& inbox) { inbox.stopping = true; });
  impl_->thread.join();
}

void LiveTracker::changed(std::string path) {
  impl_->post([&](Inbox& inbox) {
    if (inbox.queued.insert(path).second) inbox.changed.push_back(std::move(path));
  });
}

void LiveTracker::removed(std::string path) {
  impl_->post([&](Inbox& inbox) {
    if (inbox.queued.erase(path) > 0) std::erase(inbox.changed, path);
    inbox.removed.push_back(std::move(path));
  });
}

void LiveTracker::setModels(ModelList models) {
  impl_->post([&](Inbox& inbox) { inbox.models = std::move(models); });
}

void LiveTracker::setAlerts(bool on) {
  impl_->post([&](Inbox& inbox) { inbox.alerts = on; });
}

}  // namespace tallywise
