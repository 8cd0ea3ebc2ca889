// Work done off the main thread comes back to it through dispatch().
#include "dispatch.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "command_table.h"

namespace tallywise {
namespace {

// Runs the default main context until `done` holds or five seconds pass.
void runUntil(const bool& done) {
  const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  while (!done && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
}

TEST(Dispatch, RunsTasksFromOtherThreadsOnTheMainThreadInOrder) {
  const std::thread::id mainThread = std::this_thread::get_id();
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  bool done = false;
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i) {
      dispatch([&, i] {
        order.push_back(i);
        threads.push_back(std::this_thread::get_id());
        done = i == 2;
      });
    }
  });
  worker.join();
  runUntil(done);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  for (std::thread::id id : threads) EXPECT_EQ(id, mainThread);
}

TEST(Dispatch, CarriesTheReplyOfACommandThatWorksOnAnotherThread) {
  CommandTable table;
  std::thread worker;
  table.add(Command{"slow_echo", {{"text", ArgKind::text}}, [&worker](const Json& args, Reply reply) {
                      worker = std::thread([text = args["text"].get<std::string>(), reply = std::move(reply)] {
                        dispatch([text, reply] { reply(Json(text + "!")); });
                      });
                    }});
  std::optional<CommandResult> outcome;
  std::optional<std::thread::id> replyThread;
  bool done = false;
  table.invoke("slow_echo", R"({"text":"hi"})", [&](CommandResult result) {
    outcome = std::move(result);
    replyThread = std::this_thread::get_id();
    done = true;
  });
  worker.join();
  EXPECT_FALSE(outcome.has_value()) << "the reply waits for the main loop";
  runUntil(done);
  ASSERT_TRUE(outcome.has_value());
  ASSERT_TRUE(outcome->ok());
  EXPECT_EQ(outcome->value(), "hi!");
  EXPECT_EQ(replyThread, std::this_thread::get_id());
}

}  // namespace
}  // namespace tallywise
