#include "ipc.h"

#include <gtest/gtest.h>

#include <optional>

namespace tallywise {
namespace {

IpcReply reply(const CommandTable& table, std::string_view name, std::string_view body) {
  std::optional<IpcReply> outcome;
  invokeIpc(table, name, body, [&](IpcReply done) { outcome = std::move(done); });
  EXPECT_TRUE(outcome.has_value());
  return outcome.value_or(IpcReply{});
}

CommandTable table() {
  CommandTable table;
  table.add(syncCommand("chunk", {}, [](const Json&) -> CommandResult {
    return Json{{"content", "{\"a\":\"é\"}\n"}, {"nextOffset", 12}};
  }));
  table.add(syncCommand("fail", {}, [](const Json&) -> CommandResult { return Failure{"path not found: \"x\""}; }));
  return table;
}

TEST(IpcReply, WritesResultsAndEveryErrorAsJson) {
  const IpcReply json = reply(table(), "chunk", "{}");
  EXPECT_EQ(json.status, 200);
  EXPECT_EQ(json.contentType, "application/json");
  EXPECT_EQ(json.body, R"({"content":"{\"a\":\"é\"}\n","nextOffset":12})");

  const IpcReply failed = reply(table(), "fail", "{}");
  EXPECT_EQ(failed.status, 400);
  EXPECT_EQ(failed.body, R"("path not found: \"x\"")");
  const IpcReply unknown = reply(table(), "nope", "{}");
  EXPECT_EQ(unknown.status, 400);
  EXPECT_EQ(unknown.body, R"("unknown command \"nope\"")");
}

}  // namespace
}  // namespace tallywise
