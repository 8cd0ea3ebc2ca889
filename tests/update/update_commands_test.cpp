// The updater's page commands on a real main loop: the handle's shape, the progress events on
// the caller's channel, stale handles.
#include "update_commands.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "loopback_server.h"
#include "update_fixture.h"

namespace tallywise {
namespace {

namespace fs = std::filesystem;

class UpdateCommandsTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  testing::SigningKey key{dir.path() / "key"};
  testing::LoopbackServer server;
  fs::path root = testing::makeInstallTree(dir.path() / "apps", "0.2.3");
  std::vector<std::pair<std::string, Json>> events;
  CommandTable commands;

  void SetUp() override {
    for (Command& command : updateCommands({server.url("/latest.json"), key.publicKey(), true, root},
                                           [this](std::string_view event, std::string_view payload) {
                                             events.emplace_back(event, Json::parse(payload));
                                           })) {
      commands.add(std::move(command));
    }
  }

  // Runs `name` with `args` and the main loop until it replies (ten seconds at most).
  CommandResult call(std::string_view name, const Json& args = Json::object()) {
    std::optional<CommandResult> outcome;
    commands.invoke(name, toJsonText(args), [&outcome](CommandResult result) { outcome = std::move(result); });
    const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (!outcome && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
    return outcome ? std::move(*outcome) : CommandResult(Failure{"no reply"});
  }
};

TEST_F(UpdateCommandsTest, CheckThenInstallWithProgressOnTheChannel) {
  const std::string package = testing::makePackage(dir.path(), "9.9.9");
  server.serve("/package", testing::answer(200, package));
  const Json manifest = {{"version", "9.9.9"},
                         {"notes", "<b>new</b>"},
                         {"platforms", {{"linux-x86_64-tar", {{"url", server.url("/package")}, {"signature", key.signRelease(package, "9.9.9")}}}}}};
  server.serve("/latest.json", testing::answer(200, toJsonText(manifest)));

  CommandResult checked = call("update_check");
  ASSERT_TRUE(checked.ok()) << checked.error();
  const Json& update = checked.value();
  EXPECT_EQ(update["currentVersion"], "0.2.3");
  EXPECT_EQ(update["version"], "9.9.9");
  EXPECT_EQ(update["body"], "<b>new</b>");
  EXPECT_EQ(update["date"], nullptr);
  EXPECT_EQ(update["rawJson"], manifest);

  CommandResult installed = call("update_download_and_install", {{"id", update["id"]}, {"channel", "update-progress-7"}});
  ASSERT_TRUE(installed.ok()) << installed.error();
  EXPECT_EQ(installed.value(), nullptr);
  EXPECT_EQ(testing::outputOf(root / "bin" / "tallywise"), "9.9.9\n");
  ASSERT_GE(events.size(), 3u);
  for (const auto& [event, payload] : events) EXPECT_EQ(event, "update-progress-7");
  EXPECT_EQ(events.front().second["event"], "Started");
  EXPECT_EQ(events.back().second["event"], "Finished");
}

TEST_F(UpdateCommandsTest, AWithdrawnUpdateInvalidatesTheEarlierHandle) {
  server.serve("/latest.json", testing::answer(200, R"({"version":"9.9.9","url":"u","signature":"s"})"));
  CommandResult checked = call("update_check");
  ASSERT_TRUE(checked.ok()) << checked.error();
  server.serve("/latest.json", testing::answer(204));
  CommandResult again = call("update_check");
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.value(), nullptr);

  CommandResult installed = call("update_download_and_install", {{"id", checked.value()["id"]}, {"channel", "c"}});
  ASSERT_FALSE(installed.ok());
  EXPECT_TRUE(installed.error().starts_with("update_download_and_install: no offered update has the id"));
  EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace tallywise
