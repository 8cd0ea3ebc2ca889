#include "timestamp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace tallywise {
namespace {

TEST(ParseTimestamp, ReadsTheIsoFormsAsDateParseDoes) {
  const struct {
    const char* text;
    std::int64_t ms;
  } cases[] = {
      {"2025-06-01T12:34:56.789Z", 1748781296789},
      {"2025-06-01", 1748736000000},          // a date alone is UTC midnight
      {"2025", 1735689600000},
      {"+002025-06-01T00:00:00Z", 1748736000000},
      {"2025-06-01T12:34Z", 1748781240000},
      {"2025-06-01T12:34:56.7899Z", 1748781296789},  // cut, not rounded
      {"2025-06-01T12:34:56+02:00", 1748774096000},
      {"2025-06-01T12:34:56.789-00:00", 1748781296789},
      {"2025-02-30T00:00:00Z", 1740873600000},  // carries into March
      {"2025-06-01T24:00:00Z", 1748822400000},
      {"+275760-09-13T00:00:00Z", 8640000000000000},
      {"-271821-04-20T00:00:00Z", -8640000000000000},
      {"+275760-09-13T00:00:00.001Z", 0},  // beyond a Date's range
      {"-000000-01-01T00:00:00Z", 0},
      {"2025-13-01", 0},
      {"2025-06-00", 0},
      {"2025-06-01T24:00:01Z", 0},
      {"2025-06-01T23:60:00Z", 0},
      {"2025-06-01T12:34:56+0200", 0},
      {"2025-06-01T12:34:56+24:00", 0},
      {"2025-06-01t12:34:56z", 0},
      {"2025-06-01 12:34:56Z", 0},
      {"2025-06-01T12Z", 0},
      {"2025-06-01T12:34:56.Z", 0},
      {" 2025-06-01", 0},
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(parseTimestamp(c.text), c.ms) << c.text;
}

TEST(ParseTimestamp, ReadsTimesWithoutAZoneAsLocal) {
  setenv("TZ", "Asia/Kolkata", 1);
  tzset();
  EXPECT_EQ(parseTimestamp("2025-06-01T18:04:56.789"), 1748781296789);
  EXPECT_EQ(parseTimestamp("2025-06-01"), 1748736000000);  // still UTC
  unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace tallywise
