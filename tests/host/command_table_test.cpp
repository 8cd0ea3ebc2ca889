#include "command_table.h"

#include "json_cursor.h"

#include <gtest/gtest.h>

#include <optional>

namespace tallywise {
namespace {

// Runs `name` with `body` on a table holding one command that records that it ran.
struct Probe {
  CommandTable table;
  bool ran = false;

  Probe() {
    table.add(syncCommand("read_from", {{"path", ArgKind::text}, {"offset", ArgKind::byteOffset}},
                          [this](const Json& args) -> CommandResult {
                            ran = true;
                            return Json{{"offset", args["offset"]}};
                          }));
  }

  CommandResult run(std::string_view name, std::string_view body) {
    std::optional<CommandResult> outcome;
    table.invoke(name, body, [&](CommandResult result) { outcome = std::move(result); });
    EXPECT_TRUE(outcome.has_value()) << "a synchronous command replies before invoke returns";
    return outcome.value_or(Failure{"no reply"});
  }
};

TEST(CommandTable, RefusesBadArgumentsBeforeTheCommandRuns) {
  const struct {
    std::string_view body;
    std::string_view error;
  } cases[] = {
      {R"({"offset":0})", R"(read_from: argument "path" is missing)"},
      {R"({"path":"p"})", R"(read_from: argument "offset" is missing)"},
      {R"({"path":7,"offset":0})", R"(read_from: argument "path" must be a text)"},
      {R"({"path":"p","offset":-1})", R"(read_from: argument "offset" must be a non-negative whole number)"},
      {R"({"path":"p","offset":1.5})", R"(read_from: argument "offset" must be a non-negative whole number)"},
      {R"({"path":"p","offset":1e3})", R"(read_from: argument "offset" must be a non-negative whole number)"},
      {R"({"path":"p","offset":"3"})", R"(read_from: argument "offset" must be a non-negative whole number)"},
      {R"({"path":"p","offset":null})", R"(read_from: argument "offset" must be a non-negative whole number)"},
      {R"({"path":"p","offset":18446744073709551616})", R"(read_from: argument "offset" must be a non-negative whole number)"},
      {R"(["p",0])", "read_from: the arguments must be a JSON object"},
      {R"({"path":"p",)", "read_from: the arguments must be a JSON object"},
  };
  for (const auto& c : cases) {
    Probe probe;
    const CommandResult result = probe.run("read_from", c.body);
    ASSERT_FALSE(result.ok()) << c.body;
    EXPECT_EQ(result.error(), c.error) << c.body;
    EXPECT_FALSE(probe.ran) << c.body;
  }
}

TEST(CommandTable, RunsWithCheckedArgumentsAndIgnoresExtraOnes) {
  Probe probe;
  const CommandResult result = probe.run("read_from", R"({"path":"p","offset":18446744073709551615,"extra":true})");
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result.value()["offset"].get<std::uint64_t>(), 18446744073709551615ULL);
}

TEST(CommandTable, HandsACommandThatReadsItsBodyTheTextUnparsed) {
  Probe probe;
  Command raw = syncCommand("raw", {}, [](const Json& body) -> CommandResult { return body; });
  raw.readsBodyText = true;
  probe.table.add(std::move(raw));
  for (const std::string_view body : {R"({"sources":[],"models":[]})", "not JSON", ""}) {
    const CommandResult result = probe.run("raw", body);
    ASSERT_TRUE(result.ok()) << body;
    EXPECT_EQ(result.value(), Json(std::string(body)));
  }
}

TEST(CommandTable, RefusesUnknownNamesAndTreatsAnEmptyBodyAsNoArguments) {
  Probe probe;
  CommandResult unknown = probe.run("read_frm", "{}");
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error(), R"(unknown command "read_frm")");
  CommandResult empty = probe.run("read_from", "");
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error(), R"(read_from: argument "path" is missing)");
}

TEST(CommandTable, RefusesArgumentsNestedDeeperThanTheReaderTakes) {
  // The deepest nesting the engine's reader takes, then one level more.
  const auto nested = [](int levels) {
    return R"({"path":"p","offset":0,"extra":)" + std::string(levels, '[') + std::string(levels, ']') + "}";
  };
  Probe within;
  EXPECT_TRUE(within.run("read_from", nested(kMaxJsonDepth)).ok());
  for (const int levels : {kMaxJsonDepth + 1, 50'000}) {
    Probe beyond;
    const CommandResult result = beyond.run("read_from", nested(levels));
    ASSERT_FALSE(result.ok()) << levels;
    EXPECT_EQ(result.error(), "read_from: the arguments must be a JSON object") << levels;
    EXPECT_FALSE(beyond.ran);
  }
}

}  // namespace
}  // namespace tallywise
