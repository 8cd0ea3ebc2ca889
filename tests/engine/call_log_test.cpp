#include "call_log.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "turns.h"

namespace tallywise {
namespace {

TranscriptEvent assistant(std::int64_t ts, std::string id, std::string model, TokenUsage usage) {
  TranscriptEvent e;
  e.kind = EventKind::assistant;
  e.ts = ts;
  e.messageId = std::move(id);
  e.model = std::move(model);
  e.usage = usage;
  return e;
}

TEST(CallLog, KeepsEachCountedCallExactly) {
  const std::vector<std::string> models = {"claude-opus-4-6", "claude-haiku-4-5"};
  const std::vector<TranscriptEvent> events = {
      // One response in two lines: logged once, at the first's time and id, with the later's usage.
      assistant(1'774'656'000'000, "m1", "claude-opus-4-6", {.input = 3, .output = 5}),
      assistant(1'774'656'000'900, "m1", "claude-opus-4-6", {.input = 3, .output = 40, .cacheRead = 123'456, .cacheWrite = 700, .cacheWrite5m = 700}),
      // Times going back, no id, all writes at one hour, counts no varint holds.
      assistant(1'774'655'000'000, "", "claude-haiku-4-5", {.input = 0.5, .output = -2, .cacheWrite = 90, .cacheWrite1h = 90}),
      // A split that adds up to neither part, and one that is missing.
      assistant(1'774'656'100'000, "m3", "claude-opus-4-6", {.input = 1e17, .cacheWrite = 100, .cacheWrite5m = 60, .cacheWrite1h = 40}),
      assistant(1'774'656'200'000, "m4", "claude-opus-4-6", {.cacheWrite = 100}),
      // No usable time: never logged.
      assistant(0, "m5", "claude-opus-4-6", {.output = 1}),
  };
  std::vector<LoggedCall> calls;
  CallLogDecoder decoder;
  ASSERT_TRUE(decoder.decode(encodeCallLog(events, callUsage(events), models), models.size(), calls));
  const std::vector<LoggedCall> expected = {
      {1'774'656'000'000, messageKey("m1"), 0, events[1].usage}, {1'774'655'000'000, 0, 1, events[2].usage},
      {1'774'656'100'000, messageKey("m3"), 0, events[3].usage}, {1'774'656'200'000, messageKey("m4"), 0, events[4].usage}};
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(encodeCallLog({}, {}, {}), "");
}

TEST(CallLog, RejectsTextItCannotHaveMade) {
  const std::vector<TranscriptEvent> events = {assistant(1'774'656'000'000, "m1", "claude-opus-4-6", {.output = 5})};
  const std::string log = encodeCallLog(events, callUsage(events), {"claude-opus-4-6"});
  CallLogDecoder decoder;
  std::vector<LoggedCall> calls;
  ASSERT_TRUE(decoder.decode(log, 1, calls));
  for (const std::string& bad : {log.substr(0, log.size() - 4), log + "A", "!" + log.substr(1), std::string("AAAA")}) {
    EXPECT_FALSE(decoder.decode(bad, 1, calls)) << bad;
  }
  EXPECT_FALSE(decoder.decode(log, 0, calls)) << "a model index past the summary's models";
}

}  // namespace
}  // namespace tallywise
