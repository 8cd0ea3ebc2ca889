#include "ipc.h"

#include <gtest/gtest.h>

#include <optional>

namespace tallywise {
namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

IpcReply reply(const CommandTable& table, std::string_view name, std::string_view body, bool rawText = true) {
  std::optional<IpcReply> outcome;
  invokeIpc(table, name, body, rawText, [&](IpcReply done) { outcome = std::move(done); });
  EXPECT_TRUE(outcome.has_value());
  return outcome.value_or(IpcReply{});
}

CommandTable tableWith(std::string textMember) {
  CommandTable table;
  table.add(syncCommand(
      "chunk", {},
      [](const Json&) -> CommandResult { return Json{{"content", "{\"a\":\"é\"}\n"}, {"nextOffset", 12}}; },
      std::move(textMember)));
  table.add(syncCommand("fail", {}, [](const Json&) -> CommandResult { return Failure{"path not found: \"x\""}; },
                        "content"));
  return table;
}

TEST(IpcReply, CarriesATextMemberRawWithTheRestInAHeader) {
  const IpcReply raw = reply(tableWith("content"), "chunk", "{}");
  EXPECT_EQ(raw.status, 200);
  EXPECT_EQ(raw.contentType, "text/plain; charset=utf-8");
  EXPECT_EQ(raw.body, "{\"a\":\"é\"}\n");  // not escaped into JSON
  EXPECT_EQ(raw.headers, (Headers{{"X-Tallywise-Text-Member", "content"}, {"X-Tallywise-Result", R"({"nextOffset":12})"}}));
}

TEST(IpcReply, WritesOtherResultsAndEveryErrorAsJson) {
  for (const IpcReply& json : {reply(tableWith(""), "chunk", "{}"), reply(tableWith("content"), "chunk", "{}", false)}) {
    EXPECT_EQ(json.status, 200);
    EXPECT_EQ(json.contentType, "application/json");
    EXPECT_EQ(json.body, R"({"content":"{\"a\":\"é\"}\n","nextOffset":12})");
    EXPECT_TRUE(json.headers.empty());
  }

  const IpcReply failed = reply(tableWith("content"), "fail", "{}");
  EXPECT_EQ(failed.status, 400);
  EXPECT_EQ(failed.body, R"("path not found: \"x\"")");
  const IpcReply unknown = reply(tableWith("content"), "nope", "{}");
  EXPECT_EQ(unknown.status, 400);
  EXPECT_EQ(unknown.body, R"("unknown command \"nope\"")");
}

}  // namespace
}  // namespace tallywise
