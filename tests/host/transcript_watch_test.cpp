// The transcript change watcher over real folders: what it reports, what it keeps quiet about,
// and the changes it recovers when the system's notifications fall short.
#include "transcript_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>

#include "temp_home.h"

namespace tallywise {
namespace {

namespace fs = std::filesystem;
using testing::TempHome;
using namespace std::chrono_literals;

// Collects the changes a watcher passes on (from its own thread) for the test to wait on.
class Changes {
 public:
  void add(TranscriptChange change) {
    std::unique_lock lock(mutex_);
    released_.wait(lock, [this] { return !held_; });
    seen_.push_back(std::move(change));
    arrived_.notify_all();
  }

  // While held, the watcher's thread stops at its next change, as a busy one would.
  void hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void release() {
    std::lock_guard lock(mutex_);
    held_ = false;
    released_.notify_all();
  }

  // Whether a change for `path` with `size` arrives within five seconds.
  bool waitFor(const fs::path& path, std::uint64_t size) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, 5s, [&] {
      return std::any_of(seen_.begin(), seen_.end(), [&](const TranscriptChange& change) {
        return change.path == path.string() && change.size == size;
      });
    });
  }

  std::set<std::string> paths() {
    std::lock_guard lock(mutex_);
    std::set<std::string> paths;
    for (const TranscriptChange& change : seen_) paths.insert(change.path);
    return paths;
  }

  void removed(const std::string& path) {
    std::lock_guard lock(mutex_);
    gone_.push_back(path);
  }

  std::vector<std::string> gone() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> sorted = gone_;
    std::sort(sorted.begin(), sorted.end());
    return sorted;
  }

  std::size_t count(const fs::path& path) {
    std::lock_guard lock(mutex_);
    return std::count_if(seen_.begin(), seen_.end(), [&](const TranscriptChange& change) { return change.path == path.string(); });
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::condition_variable released_;
  bool held_ = false;
  std::vector<TranscriptChange> seen_;
  std::vector<std::string> gone_;
};

void append(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

class TranscriptWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root());
    Result<std::unique_ptr<TreeWatch>> opened =
        watchTranscripts(root().string(), {.changed = [this](TranscriptChange change) { changes.add(std::move(change)); },
                                           .removed = [this](const std::string& path) { changes.removed(path); }});
    ASSERT_TRUE(opened.ok()) << opened.error();
    watch = std::move(opened).value();
  }

  fs::path root() const { return home.projects(); }

  // Writes a new marker transcript and waits for its change: every change made before it has
  // been handled by then, since the watcher handles them in order. Markers are not counted.
  std::set<std::string> pathsAfterMarker() {
    const fs::path marker = home.write(".claude/projects/marker/" + std::to_string(++markers) + ".jsonl", "{}\n");
    EXPECT_TRUE(changes.waitFor(marker, 3)) << "no change for the marker";
    std::set<std::string> paths = changes.paths();
    std::erase_if(paths, [](const std::string& path) { return path.find("/marker/") != std::string::npos; });
    return paths;
  }

  int markers = 0;

  TempHome home;
  Changes changes;
  std::unique_ptr<TreeWatch> watch;
};

TEST_F(TranscriptWatch, ReportsANewSessionAndEveryAppendWithTheSizeAtHandling) {
  const fs::path session = home.write(".claude/projects/p1/s1.jsonl", "");
  append(session, "{\"a\":1}\n");
  EXPECT_TRUE(changes.waitFor(session, 8));
  append(session, "{\"b\":2}\n");
  EXPECT_TRUE(changes.waitFor(session, 16));
}

TEST_F(TranscriptWatch, WatchesProjectAndSubagentFoldersCreatedAfterTheStart) {
  const fs::path session = home.write(".claude/projects/new-project/s2.jsonl", "{}\n");
  ASSERT_TRUE(changes.waitFor(session, 3));
  const fs::path agent = home.write(".claude/projects/new-project/s2/subagents/agent-1.jsonl", "{}\n");
  ASSERT_TRUE(changes.waitFor(agent, 3)) << "a file written as its folders appear is not lost";
  append(agent, "{}\n");
  EXPECT_TRUE(changes.waitFor(agent, 6)) << "the new subagents folder is watched";
}

TEST_F(TranscriptWatch, IgnoresOtherExtensionsDeletionsAndReads) {
  const fs::path kept = home.write(".claude/projects/p1/kept.jsonl", "{}\n");
  ASSERT_TRUE(changes.waitFor(kept, 3));
  // Regression guard: counted only once every notification of the write has been handled.
  pathsAfterMarker();
  const std::size_t keptChanges = changes.count(kept);
  for (const char* name : {"s.json", "s.jsonl.tmp", "S.JSONL", ".jsonl", "s.jsonl.bak"}) {
    home.write(fs::path(".claude/projects/p1") / name, "{}\n");
  }
  std::string text;
  std::ifstream(kept) >> text;  // the host's own reads must not echo back as changes
  fs::remove(kept);
  EXPECT_EQ(pathsAfterMarker(), std::set<std::string>{kept.string()});
  EXPECT_EQ(changes.count(kept), keptChanges);
}

TEST_F(TranscriptWatch, ReportsARenameUnderItsNewNameOnly) {
  const fs::path before = home.write(".claude/projects/p1/old.jsonl", "{}\n");
  ASSERT_TRUE(changes.waitFor(before, 3));
  const fs::path after = root() / "p1" / "new.jsonl";
  fs::rename(before, after);
  ASSERT_TRUE(changes.waitFor(after, 3));
  EXPECT_EQ(changes.paths(), (std::set<std::string>{before.string(), after.string()}));
}

TEST_F(TranscriptWatch, FollowsAFolderMovedWithinTheTree) {
  const fs::path first = home.write(".claude/projects/p1/sub/a.jsonl", "{}\n");
  ASSERT_TRUE(changes.waitFor(first, 3));
  fs::rename(root() / "p1", root() / "p2");
  const fs::path moved = root() / "p2" / "sub" / "a.jsonl";
  append(moved, "{}\n");
  EXPECT_TRUE(changes.waitFor(moved, 6)) << "changes under a moved folder carry its new path";
}

// Regression guard: a burst beyond the kernel's queue drops notifications (IN_Q_OVERFLOW); the
// watcher must look the tree over again instead of losing those sessions.
TEST_F(TranscriptWatch, RecoversChangesLostWhenTheSystemQueueOverflows) {
  std::size_t queueLength = 16384;
  std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queueLength;
  // Each new file brings a creation, a write and a close, while the watcher's thread is held
  // after at most one buffer of events: half the queue's length in files overflows it.
  const std::size_t files = queueLength / 2 + 100;
  const auto burstFile = [this](std::size_t i) { return root() / "burst" / (std::to_string(i) += ".jsonl"); };
  fs::create_directories(root() / "burst");
  changes.hold();
  for (std::size_t i = 0; i < files; ++i) append(burstFile(i), "{}\n");
  changes.release();
  ASSERT_TRUE(changes.waitFor(burstFile(files - 1), 3));
  std::set<std::string> paths = pathsAfterMarker();
  EXPECT_EQ(paths.size(), files);
}

// Regression guard: folders renamed in a storm, whose notifications the watcher's thread gets
// long after the folders moved on (and, past the queue's length, never), must stay watched
// under their final names.
TEST_F(TranscriptWatch, KeepsWatchingFoldersRenamedInAStorm) {
  std::size_t queueLength = 16384;
  std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queueLength;
  for (const bool overflow : {false, true}) {
    const std::string tag = overflow ? "o" : "n";
    const fs::path first = home.write(".claude/projects/" + tag + "0/s/a.jsonl", "{}\n");
    ASSERT_TRUE(changes.waitFor(first, 3));
    changes.hold();
    if (overflow) {
      // The queue is full before the renames: their notifications are lost.
      fs::create_directories(root() / "flood");
      for (std::size_t i = 0; i < queueLength / 2 + 100; ++i) append(root() / "flood" / (std::to_string(i) += ".jsonl"), "{}\n");
    }
    constexpr int kRenames = 2000;
    for (int i = 0; i < kRenames; ++i) {
      fs::rename(root() / (tag + std::to_string(i)), root() / (tag + std::to_string(i + 1)));
    }
    changes.release();
    const fs::path moved = root() / (tag + std::to_string(kRenames)) / "s" / "a.jsonl";
    append(moved, "{}\n");
    EXPECT_TRUE(changes.waitFor(moved, 6)) << (overflow ? "after an overflow" : "after a storm");
  }
}

TEST_F(TranscriptWatch, SaysWhichTranscriptsAreGone) {
  const fs::path deleted = home.write(".claude/projects/g/deleted.jsonl", "{}\n");
  const fs::path carried = home.write(".claude/projects/g/sub/carried.jsonl", "{}\n");
  home.write(".claude/projects/g/never-a-transcript.txt", "x\n");
  ASSERT_TRUE(changes.waitFor(carried, 3));
  pathsAfterMarker();
  fs::remove(deleted);
  fs::remove(root() / "g" / "never-a-transcript.txt");
  fs::rename(root() / "g" / "sub", home.dir() / "elsewhere");
  pathsAfterMarker();  // the removals come before the marker's change
  EXPECT_EQ(changes.gone(), (std::vector<std::string>{deleted.string(), carried.string()}));
}

// Regression guard: a folder the system refuses to watch (the per-user watch limit,
// fs.inotify.max_user_watches) must not go quiet. Runs only under a limit of two watches, which
// the host_watch_limit case sets in a user namespace of its own.
TEST(TranscriptWatchLimit, LooksOverFoldersItCouldNotWatch) {
  std::uint64_t limit = 0;
  std::ifstream("/proc/sys/user/max_inotify_watches") >> limit;
  if (limit != 2) GTEST_SKIP() << "runs under a limit of two watches (the host_watch_limit case)";
  TempHome home;
  const std::vector<fs::path> sessions = {home.write(".claude/projects/p1/s.jsonl", ""),
                                          home.write(".claude/projects/p2/s.jsonl", ""),
                                          home.write(".claude/projects/p3/s.jsonl", "")};
  Changes changes;
  Result<std::unique_ptr<TreeWatch>> opened =
      watchTranscripts(home.projects().string(), {[&](TranscriptChange change) { changes.add(std::move(change)); }});
  ASSERT_TRUE(opened.ok()) << opened.error();
  // The root and one project folder take the two watches; two project folders go unwatched.
  for (const fs::path& session : sessions) append(session, "{}\n");
  const fs::path later = home.write(".claude/projects/p4/s.jsonl", "{}\n");
  for (const fs::path& session : sessions) EXPECT_TRUE(changes.waitFor(session, 3)) << session;
  EXPECT_TRUE(changes.waitFor(later, 3)) << "a folder made after the start, past the limit";
}

TEST(TranscriptWatchOpen, WaitsForARootThatAppearsLater) {
  TempHome home;
  Changes changes;
  Result<std::unique_ptr<TreeWatch>> opened =
      watchTranscripts(home.projects().string(), {[&](TranscriptChange change) { changes.add(std::move(change)); }});
  ASSERT_TRUE(opened.ok()) << opened.error();
  // Claude Code's first run makes ~/.claude, then projects, then the project and its transcript.
  const fs::path first = home.write(".claude/projects/p/s.jsonl", "{}\n");
  EXPECT_TRUE(changes.waitFor(first, 3)) << "the transcript written as the root appeared";
  append(first, "{}\n");
  EXPECT_TRUE(changes.waitFor(first, 6)) << "the root is watched once it exists";
}

TEST(TranscriptWatchOpen, FailsWhenTheRootIsNoFolder) {
  TempHome home;
  home.write(".claude/projects", "a file where the folder should be\n");
  const Result<std::unique_ptr<TreeWatch>> opened = watchTranscripts(home.projects().string(), {[](TranscriptChange) {}});
  EXPECT_FALSE(opened.ok());
}

}  // namespace
}  // namespace tallywise
