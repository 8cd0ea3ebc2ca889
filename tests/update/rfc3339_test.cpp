#include "rfc3339.h"

#include <gtest/gtest.h>

#include <string_view>

namespace tallywise {
namespace {

TEST(Rfc3339, ReadsDateTimesInTheirCalendarRanges) {
  struct Case {
    std::string_view text;
    bool valid;
  };
  const Case cases[] = {
      {"2025-06-01T12:00:00Z", true},
      {"2025-06-01t12:00:00.123456z", true},
      {"2025-06-01T12:00:00+02:00", true},
      {"2024-02-29T00:00:00-11:30", true},
      {"2016-12-31T23:59:60Z", true},
      {"2025-02-29T00:00:00Z", false},  // not a leap year
      {"2025-13-01T00:00:00Z", false},
      {"2025-06-01 12:00:00Z", false},
      {"2025-06-01T24:00:00Z", false},
      {"2025-06-01T12:00:00", false},  // no offset
      {"2025-06-01T12:00:00.Z", false},
      {"2025-06-01T12:00:00+0200", false},
      {"2025-06-01T12:00:00Z ", false},
      {"2025-06-01", false},
      {"yesterday", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isRfc3339DateTime(c.text), c.valid) << c.text;
}

}  // namespace
}  // namespace tallywise
