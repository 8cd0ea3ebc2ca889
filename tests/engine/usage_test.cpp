#include "usage.h"

#include <gtest/gtest.h>

namespace tallywise {
namespace {

TEST(Usage, AddsEachCounterToItsOwnAsTheDoublesTheyAre) {
  const struct {
    const char* label;
    TokenUsage a;
    TokenUsage b;
    TokenUsage sum;
  } cases[] = {
      {"every counter its own", {1, 2, 3, 4, 5, 6}, {10, 20, 30, 40, 50, 60}, {11, 22, 33, 44, 55, 66}},
      // Counters come from the transcript as they are: fractions and sums past 32 bits stay.
      {"fractions", {0.5, 0, 0, 0, 0, 0.25}, {0.25, 0, 0, 0, 0, 0.5}, {0.75, 0, 0, 0, 0, 0.75}},
      {"past 32 bits", {4'000'000'000, 0, 0, 0, 0, 0}, {1'000'000'000, 0, 0, 0, 0, 0},
       {5'000'000'000, 0, 0, 0, 0, 0}},
      // The cache write parts are added as given, never derived from the total.
      {"parts apart from the total", {0, 0, 0, 10, 3, 0}, {0, 0, 0, 0, 0, 4}, {0, 0, 0, 10, 3, 4}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(addUsage(c.a, c.b), c.sum) << c.label;
    EXPECT_EQ(addUsage(addUsage(emptyUsage(), c.a), c.b), c.sum) << c.label << ", from empty";
  }
}

}  // namespace
}  // namespace tallywise
