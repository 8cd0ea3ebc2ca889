#include "local_calendar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace tallywise {
namespace {

// Runs a body with TZ set, restoring the old zone afterwards.
class LocalCalendar : public ::testing::Test {
 protected:
  void useZone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }
  void TearDown() override {
    unsetenv("TZ");
    tzset();
  }
};

TEST_F(LocalCalendar, RoundTripsWallTimesAcrossZones) {
  struct Case {
    const char* tz;
    LocalDateTime local;
    std::int64_t epochMs;
  };
  const Case cases[] = {
      {"UTC", {1970, 1, 1, 0, 0, 0, 0}, 0},
      {"UTC", {2025, 6, 1, 12, 34, 56, 789}, 1748781296789},
      {"America/New_York", {2025, 6, 1, 8, 34, 56, 789}, 1748781296789},   // EDT
      {"America/New_York", {2025, 1, 15, 7, 0, 0, 0}, 1736942400000},      // EST
      {"Asia/Kolkata", {2025, 6, 1, 18, 4, 56, 789}, 1748781296789},
      {"UTC", {1969, 12, 31, 23, 59, 59, 999}, -1},
  };
  for (const Case& c : cases) {
    useZone(c.tz);
    EXPECT_EQ(localToEpochMs(c.local), c.epochMs) << c.tz;
    EXPECT_EQ(localFromEpochMs(c.epochMs), c.local) << c.tz;
  }
}

// Regression: repeated times once followed the previous call's daylight-saving guess.
TEST_F(LocalCalendar, ClockChangesResolveAsDateDoes) {
  useZone("America/New_York");
  const std::int64_t estAfterFallBack = localToEpochMs({2025, 11, 2, 3, 0, 0, 0});
  EXPECT_EQ(estAfterFallBack, 1762070400000);
  EXPECT_EQ(localToEpochMs({2025, 11, 2, 1, 30, 0, 0}), 1762061400000);  // the earlier, EDT
  EXPECT_EQ(localToEpochMs({2025, 3, 9, 2, 30, 0, 0}), 1741505400000);   // skipped: read as EST
  EXPECT_EQ(localToEpochMs({2024, 13, 1, 0, 0, 0, 0}), localToEpochMs({2025, 1, 1, 0, 0, 0, 0}));
}

TEST_F(LocalCalendar, SameDateFollowsTheZone) {
  useZone("America/New_York");
  // 2025-03-05 00:10 and 23:50 local are one date; 23:59 the day before is another.
  const std::int64_t early = localToEpochMs({2025, 3, 5, 0, 10, 0, 0});
  const std::int64_t late = localToEpochMs({2025, 3, 5, 23, 50, 0, 0});
  const std::int64_t before = localToEpochMs({2025, 3, 4, 23, 59, 0, 0});
  EXPECT_TRUE(sameLocalDate(early, late));
  EXPECT_FALSE(sameLocalDate(before, early));
}

}  // namespace
}  // namespace tallywise
