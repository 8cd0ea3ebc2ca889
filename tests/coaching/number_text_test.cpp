#include "number_text.h"

#include <gtest/gtest.h>

namespace tallywise {
namespace {

TEST(NumberText, RoundsHalvesTowardPositiveInfinity) {
  const struct {
    double value;
    double expected;
  } cases[] = {
      {12.5, 13},
      {-12.5, -12},
      {87.5, 88},
      {76.25, 76},
      {2.4999, 2},
      {-0.4, 0},
      // x + 0.5 rounds up to 1 in double arithmetic; the exact value is below the half.
      {0.49999999999999994, 0},
      {4503599627370497.0, 4503599627370497.0},  // past 2^52 every double is whole already
  };
  for (const auto& c : cases) EXPECT_EQ(roundHalfUp(c.value), c.expected) << c.value;
}

TEST(NumberText, GroupsDigitsTheEnUsWay) {
  const struct {
    double value;
    const char* grouped;
    const char* plain;
  } cases[] = {
      {0, "0", "0"},
      {999, "999", "999"},
      {1000, "1,000", "1000"},
      {20000, "20,000", "20000"},
      {1234567, "1,234,567", "1234567"},
      {-1234, "-1,234", "-1234"},
      {12345.5, "12,346", "12346"},
      {-0.2, "0", "0"},  // rounds to zero, never "-0"
      {1e21, "1,000,000,000,000,000,000,000", "1000000000000000000000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(groupedWhole(c.value), c.grouped) << c.value;
    EXPECT_EQ(plainWhole(c.value), c.plain) << c.value;
  }
}

TEST(NumberText, OneDecimalRoundsTheValueAsHeld) {
  const struct {
    double value;
    const char* expected;
  } cases[] = {
      {2.25, "2.3"},  // held exactly: a true half, rounded up (printf would give 2.2)
      {0.25, "0.3"},
      {0.15, "0.1"},  // held as 0.1499999...: below the half
      {0.35, "0.3"},  // held as 0.3499999...
      {2.35, "2.4"},  // held as 2.3500000...1
      {0.05, "0.1"},
      {0.0499999, "0.0"},
      {0, "0.0"},
      {4, "4.0"},
      {9.96, "10.0"},
      {1.999999, "2.0"},
      {123456.789, "123456.8"},
      {-0.25, "-0.2"},  // halves go toward +infinity on both sides of zero
      {-1.26, "-1.3"},
  };
  for (const auto& c : cases) EXPECT_EQ(oneDecimal(c.value), c.expected) << c.value;
}

}  // namespace
}  // namespace tallywise
