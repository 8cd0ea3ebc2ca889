// start_watch through the command table: events on the main loop, a reply once watching, one
// watcher more per call.
#include "watch_command.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "main_loop.h"
#include "temp_home.h"

namespace tallywise {
namespace {

namespace fs = std::filesystem;
using testing::runMainLoopUntil;
using testing::TempHome;

struct Broadcasted {
  std::string event;
  Json payload;
  std::thread::id thread;
};

TEST(StartWatch, EachCallAddsAWatcherWhoseEventsArriveOnTheMainThread) {
  TempHome home;
  fs::create_directories(home.projects() / "p1");
  std::vector<Broadcasted> events;
  CommandTable table;
  table.add(watchCommand([&events](std::string_view event, std::string_view payload) {
    events.push_back({std::string(event), Json::parse(payload), std::this_thread::get_id()});
  }));

  for (int call = 0; call < 2; ++call) {
    std::optional<CommandResult> reply;
    table.invoke("start_watch", "", [&reply](CommandResult result) { reply = std::move(result); });
    runMainLoopUntil([&] { return reply.has_value(); });
    ASSERT_TRUE(reply.has_value() && reply->ok());
    EXPECT_EQ(reply->value(), Json(nullptr));
  }

  // Moved in after the replies: one notification per watcher, whereas a write may bring several.
  const auto moveIn = [&](const char* name) {
    const fs::path path = home.projects() / "p1" / name;
    fs::rename(home.write(name, "{}\n"), path);
    return Json{{"path", path.string()}, {"size", 3}};
  };
  const auto count = [&](const Json& payload) {
    return std::count_if(events.begin(), events.end(), [&](const Broadcasted& sent) { return sent.payload == payload; });
  };
  const Json session = moveIn("s1.jsonl");
  const Json marker = moveIn("marker.jsonl");
  runMainLoopUntil([&] { return count(marker) == 2; });
  EXPECT_EQ(count(session), 2);
  EXPECT_EQ(count(marker), 2);
  for (const Broadcasted& sent : events) {
    EXPECT_EQ(sent.event, "transcript-changed");
    EXPECT_EQ(sent.thread, std::this_thread::get_id());
  }
}

TEST(StartWatch, WaitsForAMissingRootAndSaysWhyWhenItCannotWatch) {
  TempHome home;
  std::vector<Broadcasted> events;
  CommandTable table;
  table.add(watchCommand([&events](std::string_view event, std::string_view payload) {
    events.push_back({std::string(event), Json::parse(payload), std::this_thread::get_id()});
  }));
  const auto start = [&] {
    std::optional<CommandResult> reply;
    table.invoke("start_watch", "", [&reply](CommandResult result) { reply = std::move(result); });
    runMainLoopUntil([&] { return reply.has_value(); });
    return reply.value_or(Failure{"no reply"});
  };
  const CommandResult waiting = start();
  ASSERT_TRUE(waiting.ok()) << waiting.error();
  const fs::path first = home.write(".claude/projects/p/s.jsonl", "{}\n");
  // Its first report may come between the file's creation and its write: the one that counts
  // carries the whole line.
  const Json whole{{"path", first.string()}, {"size", 3}};
  EXPECT_TRUE(runMainLoopUntil([&] {
    return std::any_of(events.begin(), events.end(), [&](const Broadcasted& e) { return e.payload == whole; });
  })) << "the root that appeared is followed";

  fs::remove_all(home.dir() / ".claude");
  home.write(".claude/projects", "a file, not a folder\n");
  const CommandResult refused = start();
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error().starts_with("the transcripts cannot be watched: ")) << refused.error();
}

}  // namespace
}  // namespace tallywise
