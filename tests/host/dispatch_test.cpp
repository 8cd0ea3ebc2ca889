// Work done off the main thread comes back to it through dispatch().
#include "dispatch.h"

#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <thread>
#include <vector>

#include "command_table.h"
#include "main_loop.h"
#include "out_of_memory.h"

namespace tallywise {
namespace {

using testing::runMainLoopUntil;

TEST(Dispatch, RunsTasksFromOtherThreadsOnTheMainThreadInOrder) {
  const std::thread::id mainThread = std::this_thread::get_id();
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i) {
      dispatch([&, i] {
        order.push_back(i);
        threads.push_back(std::this_thread::get_id());
      });
    }
  });
  worker.join();
  runMainLoopUntil([&] { return order.size() == 3; });
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  for (std::thread::id id : threads) EXPECT_EQ(id, mainThread);
}

// More slow commands in flight than a small fixed pool of workers would hold: a fast command
// sent after them still answers at once.
constexpr int kSlowCommands = 16;

TEST(WorkerCommand, SlowCommandsDoNotDelayAFastOne) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  CommandTable table;
  table.add(workerCommand("slow", {}, [released](const Json&) -> CommandResult {
    released.wait();
    return Json("slow");
  }));
  table.add(workerCommand("fast", {{"text", ArgKind::text}},
                          [](const Json& args) -> CommandResult { return Json(args["text"].get<std::string>() + "!"); }));

  std::vector<CommandResult> slow;
  std::optional<CommandResult> fast;
  std::vector<std::thread::id> replyThreads;
  for (int i = 0; i < kSlowCommands; ++i) {
    table.invoke("slow", "{}", [&](CommandResult result) {
      slow.push_back(std::move(result));
      replyThreads.push_back(std::this_thread::get_id());
    });
  }
  table.invoke("fast", R"({"text":"hi"})", [&](CommandResult result) {
    fast = std::move(result);
    replyThreads.push_back(std::this_thread::get_id());
  });
  EXPECT_FALSE(fast.has_value()) << "the reply waits for the main loop";

  ASSERT_TRUE(runMainLoopUntil([&] { return fast.has_value(); })) << "the fast command answers while the slow ones work";
  EXPECT_TRUE(slow.empty());
  ASSERT_TRUE(fast->ok());
  EXPECT_EQ(fast->value(), "hi!");

  release.set_value();
  ASSERT_TRUE(runMainLoopUntil([&] { return slow.size() == kSlowCommands; }));
  for (const CommandResult& result : slow) EXPECT_EQ(result.value(), "slow");
  for (std::thread::id id : replyThreads) EXPECT_EQ(id, std::this_thread::get_id()) << "replies arrive on the main thread";
}

TEST(WorkerCommand, AnExceptionBecomesTheErrorReply) {
  CommandTable table;
  table.add(workerCommand("greedy", {}, [](const Json&) -> CommandResult { throw std::bad_alloc(); }));
  std::optional<CommandResult> outcome;
  table.invoke("greedy", "{}", [&](CommandResult result) { outcome = std::move(result); });
  ASSERT_TRUE(runMainLoopUntil([&] { return outcome.has_value(); }));
  ASSERT_FALSE(outcome->ok());
  EXPECT_EQ(outcome->error(), kOutOfMemory);
}

}  // namespace
}  // namespace tallywise
