// The host's live tracker over real files: whatever way a transcript is written, rewritten or
// replaced, what it publishes equals a fresh analysis of the file's complete lines.
#include "live_tracker.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "coaching_json.h"
#include "live_session.h"
#include "model_catalog.h"
#include "temp_home.h"
#include "transcript_parser.h"

namespace tallywise {
namespace {

namespace fs = std::filesystem;
using testing::TempHome;
using namespace std::chrono_literals;

constexpr std::int64_t kNow = 1'748'779'800'000;  // 2025-06-01T12:10:00Z

// A prompt and its reply at 12:0<minute>, the prompt carrying non-ASCII text.
std::string exchange(int minute, int tokens) {
  const std::string at = "2025-06-01T12:0" + std::to_string(minute) + ":00.000Z";
  return R"({"type":"user","message":{"role":"user","content":"Fix the caf\u00e9 page, ü ✓ 🙂"},"timestamp":")" + at +
         "\"}\n" +
         R"({"type":"assistant","message":{"role":"assistant","model":"claude-sonnet-4-5","id":"m)" +
         std::to_string(minute) + "-" + std::to_string(tokens) + R"(","usage":{"input_tokens":)" + std::to_string(tokens) +
         R"(,"output_tokens":20,"cache_read_input_tokens":3000,"cache_creation_input_tokens":500}},"timestamp":")" + at +
         "\"}\n";
}

// Literal UTF-8 so that a write can cut a character: "ü ✓ 🙂" must survive being split.
std::string utf8Exchange(int minute, int tokens) {
  std::string text = exchange(minute, tokens);
  const std::string escaped = "\\u00e9";
  text.replace(text.find(escaped), escaped.size(), "\xC3\xA9");
  return text;
}

void append(const fs::path& path, std::string_view bytes) { std::ofstream(path, std::ios::binary | std::ios::app) << bytes; }

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Collects the published lists; while held, the tracker's thread stops at its next publish, as a
// busy one would, and changes pile up.
class Published {
 public:
  void add(std::string json) {
    std::unique_lock lock(mutex_);
    stopped_ = held_;
    arrived_.notify_all();
    released_.wait(lock, [this] { return !held_; });
    lists_.push_back(std::move(json));
    arrived_.notify_all();
  }
  void hold() {
    const std::lock_guard lock(mutex_);
    held_ = true;
  }
  void release() {
    const std::lock_guard lock(mutex_);
    held_ = false;
    released_.notify_all();
  }
  // Waits for the tracker's thread to stop at a publish while held.
  void waitStopped() {
    std::unique_lock lock(mutex_);
    EXPECT_TRUE(arrived_.wait_for(lock, 5s, [this] { return stopped_; })) << "the tracker never published";
  }
  std::size_t count() {
    const std::lock_guard lock(mutex_);
    return lists_.size();
  }
  // The list published after the first `seen`, once there is one.
  std::vector<LiveSession> after(std::size_t seen) {
    std::unique_lock lock(mutex_);
    EXPECT_TRUE(arrived_.wait_for(lock, 5s, [&] { return lists_.size() > seen; })) << "nothing published";
    if (lists_.size() <= seen) return {};
    Result<std::vector<LiveSession>> list = readRecordList<LiveSession>(lists_.back());
    EXPECT_TRUE(list.ok()) << list.error();
    return list.ok() ? list.value() : std::vector<LiveSession>{};
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::condition_variable released_;
  bool held_ = false;
  bool stopped_ = false;
  std::vector<std::string> lists_;
};

// What a fresh analysis of the file's complete lines gives.
LiveSession freshSession(const fs::path& path, const ModelList& models) {
  const std::string text = readAll(path);
  const std::string complete = text.substr(0, text.rfind('\n') + 1);
  return liveSession(path.string(), text.size(), parseTranscript(complete), models, CoachConfig{}, kNow);
}

// The same, as the tracker publishes it.
std::string fresh(const fs::path& path, const ModelList& models) { return toJson(withLastTurnOnly(freshSession(path, models))); }

const LiveSession* find(const std::vector<LiveSession>& list, const fs::path& path) {
  for (const LiveSession& session : list) {
    if (session.path == path.string()) return &session;
  }
  return nullptr;
}

class LiveTrackerTest : public ::testing::Test {
 protected:
  LiveTrackerTest()
      : tracker(home.projects().string(), builtInCatalog(), CoachConfig{},
                {.published = [this](std::string json) { published.add(std::move(json)); },
                 .alert = [this](LiveAlert alert) {
                   const std::lock_guard lock(alertsMutex);
                   alerts.push_back(std::move(alert));
                 }},
                [] { return kNow; }) {}

  TempHome home;
  Published published;
  std::mutex alertsMutex;
  std::vector<LiveAlert> alerts;
  LiveTracker tracker;
};

TEST_F(LiveTrackerTest, PublishesWhatAFreshAnalysisOfTheFileGivesWhateverWayItWasWritten) {
  const fs::path main = home.projects() / "app" / "s1.jsonl";
  const fs::path agent = home.projects() / "app" / "s1" / "subagents" / "agent-a.jsonl";
  fs::create_directories(agent.parent_path());
  const std::string second = utf8Exchange(2, 200);
  const std::size_t inCharacter = second.find("\xC3\xA9") + 1;
  const std::string longer = exchange(1, 999) + exchange(3, 300) + exchange(4, 400);
  const fs::path replacement = home.projects() / "app" / "s1.jsonl.tmp";

  const struct {
    const char* what;
    fs::path path;
    std::function<void()> write;
  } steps[] = {
      {"a new session", main, [&] { append(main, exchange(1, 100)); }},
      {"a write that ends inside a character", main, [&] { append(main, second.substr(0, inCharacter)); }},
      {"the rest of that line", main, [&] { append(main, second.substr(inCharacter)); }},
      {"a notification that brings nothing", main, [] {}},
      {"truncated and rewritten longer", main, [&] { std::ofstream(main, std::ios::binary | std::ios::trunc) << longer; }},
      {"rewritten in place to the same length", main,
       [&] {
         std::string text = readAll(main);
         text.replace(text.rfind("400"), 3, "401");
         const fs::file_time_type before = fs::last_write_time(main);
         std::ofstream(main, std::ios::binary | std::ios::trunc) << text;
         // A later write, whatever the file system clock's grain.
         fs::last_write_time(main, before + 1s);
       }},
      {"replaced by a shorter file through a rename", main,
       [&] {
         std::ofstream(replacement, std::ios::binary) << exchange(5, 500);
         fs::rename(replacement, main);
       }},
      {"a subagent", agent, [&] { append(agent, exchange(6, 600)); }},
  };
  for (const auto& step : steps) {
    const std::size_t seen = published.count();
    step.write();
    tracker.changed(step.path.string());
    const std::vector<LiveSession> list = published.after(seen);
    const LiveSession* session = find(list, step.path);
    ASSERT_NE(session, nullptr) << step.what;
    EXPECT_EQ(toJson(*session), fresh(step.path, builtInCatalog())) << step.what;
    // The call log the list leaves out is the tracker's to ask for.
    const std::vector<CallSource> sources = tracker.callSources();
    const auto source = std::find_if(sources.begin(), sources.end(), [&](const CallSource& s) { return s.path == step.path.string(); });
    ASSERT_NE(source, sources.end()) << step.what;
    EXPECT_EQ(*source, callSource(freshSession(step.path, builtInCatalog()).summary)) << step.what;
  }
  const std::vector<LiveSession> list = published.after(published.count() - 1);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_FALSE(list[0].isSubagent) << "main sessions first";
  EXPECT_TRUE(list[1].isSubagent);
}

TEST_F(LiveTrackerTest, HandlesABurstTogetherAndPublishesItOnce) {
  std::vector<fs::path> files;
  for (int i = 0; i < 5; ++i) files.push_back(home.projects() / "burst" / ("s" + std::to_string(i) + ".jsonl"));
  fs::create_directories(files[0].parent_path());
  append(files[0], exchange(1, 1));
  const std::size_t first = published.count();
  tracker.changed(files[0].string());
  (void)published.after(first);

  // Held at its next publish, the tracker takes in the whole burst afterwards.
  published.hold();
  append(files[0], exchange(2, 2));
  tracker.changed(files[0].string());
  published.waitStopped();
  for (int line = 0; line < 200; ++line) {
    const fs::path& file = files[line % files.size()];
    const std::string text = exchange(3 + line % 6, 100 + line);
    append(file, text.substr(0, 40));
    tracker.changed(file.string());
    append(file, text.substr(40));
    tracker.changed(file.string());
  }
  const std::size_t beforeRelease = published.count();
  published.release();
  // The publish held, then one for the rest of the burst, and no more.
  const std::vector<LiveSession> list = published.after(beforeRelease + 1);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(published.count(), beforeRelease + 2);
  ASSERT_EQ(list.size(), files.size());
  for (const fs::path& file : files) {
    const LiveSession* session = find(list, file);
    ASSERT_NE(session, nullptr) << file;
    EXPECT_EQ(toJson(*session), fresh(file, builtInCatalog())) << file;
  }
}

TEST_F(LiveTrackerTest, RepricesWithoutReadingAndForgetsWhatIsGone) {
  const fs::path main = home.projects() / "app" / "priced.jsonl";
  fs::create_directories(main.parent_path());
  append(main, exchange(1, 100));
  std::size_t seen = published.count();
  tracker.changed(main.string());
  const double before = published.after(seen).at(0).summary.estCostUsd;

  ModelList doubled = builtInCatalog();
  for (ModelPrice& row : doubled) {
    row.inputPerMTok *= 2;
    row.outputPerMTok *= 2;
    row.cacheReadPerMTok *= 2;
    row.cacheWrite5mPerMTok *= 2;
    row.cacheWrite1hPerMTok *= 2;
  }
  fs::remove(main);  // re-pricing must not need the file
  seen = published.count();
  tracker.setModels(doubled);
  const std::vector<LiveSession> repriced = published.after(seen);
  ASSERT_EQ(repriced.size(), 1u);
  EXPECT_DOUBLE_EQ(repriced[0].summary.estCostUsd, 2 * before);

  seen = published.count();
  tracker.removed(main.string());
  EXPECT_TRUE(published.after(seen).empty());
}

TEST_F(LiveTrackerTest, AlertsACacheAboutToExpire) {
  // The last event 4.5 minutes before the clock: half a minute of cache left.
  const fs::path main = home.projects() / "app" / "cooling.jsonl";
  fs::create_directories(main.parent_path());
  std::string text = exchange(5, 100);
  for (std::size_t at = text.find("12:05:00"); at != std::string::npos; at = text.find("12:05:00")) text.replace(at, 8, "12:05:30");
  append(main, text);
  const std::size_t seen = published.count();
  tracker.changed(main.string());
  (void)published.after(seen);
  // Alerts follow the publish on the tracker's thread.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  std::unique_lock lock(alertsMutex);
  while (alerts.empty() && std::chrono::steady_clock::now() < deadline) {
    lock.unlock();
    std::this_thread::sleep_for(10ms);
    lock.lock();
  }
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, "Cache expires in 1 minute \u2014 app");
}

}  // namespace
}  // namespace tallywise
