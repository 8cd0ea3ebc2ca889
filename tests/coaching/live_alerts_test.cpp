#include "live_alerts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session_fixture.h"

namespace tallywise {
namespace {

using test::kMinute;
using test::live;
using test::turn;

constexpr std::int64_t kStart = 1'750'000'000'000;
const std::string kCacheTitle = "Cache expires in 1 minute \u2014 app";
const std::string kContextTitle = "Context 90% full \u2014 app";

std::vector<std::string> titles(const AlertCheck& check) {
  std::vector<std::string> out;
  for (const LiveAlert& alert : check.due) out.push_back(alert.title);
  return out;
}

TEST(LiveAlerts, AnnounceEachCrossingOnce) {
  // One main session over time; each step hands the list at `now` with the session as it then is.
  const struct {
    const char* what;
    std::int64_t now;
    std::int64_t lastActivity;
    double contextTokens;  // of a 200,000-token window
    std::vector<std::string> due;
    std::optional<std::int64_t> next;
  } steps[] = {
      {"fresh activity: the cache alert is scheduled", kStart, kStart, 1'000, {}, kStart + 4 * kMinute},
      {"just before the lead", kStart + 4 * kMinute - 1, kStart, 1'000, {}, kStart + 4 * kMinute},
      {"a minute left", kStart + 4 * kMinute, kStart, 1'000, {kCacheTitle}, std::nullopt},
      {"said once for that activity", kStart + 4 * kMinute + 30'000, kStart, 1'000, {}, std::nullopt},
      {"cold: nothing", kStart + 6 * kMinute, kStart, 1'000, {}, std::nullopt},
      {"new activity re-arms it", kStart + 7 * kMinute, kStart + 7 * kMinute, 1'000, {}, kStart + 11 * kMinute},
      {"90% is not past the line", kStart + 7 * kMinute, kStart + 7 * kMinute, 180'000, {}, kStart + 11 * kMinute},
      {"past 90%", kStart + 8 * kMinute, kStart + 8 * kMinute, 180'001, {kContextTitle}, kStart + 12 * kMinute},
      {"still full: said once", kStart + 9 * kMinute, kStart + 9 * kMinute, 190'000, {}, kStart + 13 * kMinute},
      {"compacted", kStart + 10 * kMinute, kStart + 10 * kMinute, 20'000, {}, kStart + 14 * kMinute},
      {"full again after compacting", kStart + 11 * kMinute, kStart + 11 * kMinute, 185'000, {kContextTitle},
       kStart + 15 * kMinute},
      {"the latest activity's cache", kStart + 15 * kMinute + 1, kStart + 11 * kMinute, 10'000, {kCacheTitle}, std::nullopt},
  };
  AlertMemory memory;
  for (const auto& step : steps) {
    const AlertCheck check = checkAlerts({live({turn(step.contextTokens)}, step.lastActivity)}, step.now, memory);
    EXPECT_EQ(titles(check), step.due) << step.what;
    EXPECT_EQ(check.nextCheckMs, step.next) << step.what;
  }
}

TEST(LiveAlerts, LeaveSubagentsAndLongIdleSessionsAlone) {
  LiveSession subagent = live({turn(199'000)}, kStart - 4 * kMinute - 30'000);
  subagent.isSubagent = true;
  // A one-hour cache a minute from expiry, but the session was left 59 minutes ago.
  Turn hourTurn = turn(1'000);
  hourTurn.usage.cacheWrite1h = 10'000;
  LiveSession idle = live({hourTurn}, kStart - 59 * kMinute);
  AlertMemory memory;
  const AlertCheck check = checkAlerts({subagent, idle}, kStart, memory);
  EXPECT_TRUE(check.due.empty());
  EXPECT_EQ(check.nextCheckMs, std::nullopt);
}

TEST(LiveAlerts, ForgetSessionsThatLeftTheList) {
  AlertMemory memory;
  (void)checkAlerts({live({turn(199'000)}, kStart)}, kStart, memory);
  ASSERT_EQ(memory.size(), 1u);
  (void)checkAlerts({}, kStart, memory);
  EXPECT_TRUE(memory.empty());
  // Back in the list, it is a new session to the alerts.
  EXPECT_EQ(titles(checkAlerts({live({turn(199'000)}, kStart)}, kStart, memory)), std::vector{kContextTitle});
}

}  // namespace
}  // namespace tallywise
