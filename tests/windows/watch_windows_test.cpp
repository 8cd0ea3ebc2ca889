// The transcript watcher over ReadDirectoryChangesW, run under Wine: an append, a new project
// folder, a rename, a deletion, each reported as the inotify watcher reports it.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "temp_root_windows.h"
#include "transcript_watch.h"

namespace tallywise {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TempRoot;

// What the watcher reported, in order: "changed <path below the root> <size>" or
// "removed <path below the root>".
class Reports {
 public:
  explicit Reports(std::string root) : root_(std::move(root)) {}

  TranscriptWatchListener listener() {
    return {
        .changed = [this](TranscriptChange change) { add("changed " + below(change.path) + " " + std::to_string(change.size)); },
        .removed = [this](const std::string& path) { add("removed " + below(path)); },
    };
  }

  // Waits until `line` has been reported; whether it was within 10 s.
  bool waitFor(const std::string& line) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return std::find(lines_.begin(), lines_.end(), line) != lines_.end(); });
  }

  std::string all() {
    std::lock_guard lock(mutex_);
    std::string out;
    for (const std::string& line : lines_) out += line + "\n";
    return out;
  }

 private:
  std::string below(const std::string& path) const { return path.substr(root_.size()); }
  void add(std::string line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
    changed_.notify_all();
  }

  std::string root_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
};

void append(const fs::path& path, std::string_view bytes) { std::ofstream(path, std::ios::binary | std::ios::app) << bytes; }

TEST(TranscriptWatchWindows, ReportsAppendsNewFoldersRenamesAndRemovals) {
  TempRoot home;
  home.write("p/s.jsonl", "{}\n");
  Reports reports(home.root());
  Result<std::unique_ptr<TreeWatch>> watch = watchTranscripts(home.root(), reports.listener());
  ASSERT_TRUE(watch.ok()) << watch.error();

  append(home.projects() / "p" / "s.jsonl", "{}\n");
  EXPECT_TRUE(reports.waitFor("changed \\p\\s.jsonl 6")) << reports.all();

  home.write("q/new.jsonl", "12345");
  EXPECT_TRUE(reports.waitFor("changed \\q\\new.jsonl 5")) << reports.all();

  home.write("p/notes.txt", "not a transcript");
  ASSERT_TRUE(MoveFileExW((home.projects() / "p" / "s.jsonl").c_str(), (home.projects() / "p" / "t.jsonl").c_str(), 0));
  EXPECT_TRUE(reports.waitFor("removed \\p\\s.jsonl")) << reports.all();
  EXPECT_TRUE(reports.waitFor("changed \\p\\t.jsonl 6")) << reports.all();

  ASSERT_TRUE(DeleteFileW((home.projects() / "q" / "new.jsonl").c_str()));
  EXPECT_TRUE(reports.waitFor("removed \\q\\new.jsonl")) << reports.all();
  EXPECT_EQ(reports.all().find("notes.txt"), std::string::npos) << reports.all();
}

TEST(TranscriptWatchWindows, WaitsForARootThatDoesNotExistYet) {
  TempRoot home;
  fs::remove_all(home.projects());
  Reports reports(home.root());
  Result<std::unique_ptr<TreeWatch>> watch = watchTranscripts(home.root(), reports.listener());
  ASSERT_TRUE(watch.ok()) << watch.error();
  home.write("p/s.jsonl", "{}\n");
  EXPECT_TRUE(reports.waitFor("changed \\p\\s.jsonl 3")) << reports.all();
}

TEST(TranscriptWatchWindows, RefusesARootThatIsAFile) {
  TempRoot home;
  fs::remove_all(home.projects());
  std::ofstream(home.projects()) << "a file";
  Reports reports(home.root());
  const Result<std::unique_ptr<TreeWatch>> watch = watchTranscripts(home.root(), reports.listener());
  EXPECT_FALSE(watch.ok());
}

}  // namespace
}  // namespace tallywise
