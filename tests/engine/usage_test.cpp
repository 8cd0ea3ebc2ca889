#include "usage.h"

#include <gtest/gtest.h>

namespace tallywise {
namespace {

TEST(Usage, EmptyIsAllZero) { EXPECT_EQ(emptyUsage(), TokenUsage{}); }

TEST(Usage, AddsFieldByField) {
  const TokenUsage a{1, 2, 3, 4, 5, 6};
  const TokenUsage b{10, 20, 30, 40, 50, 60};
  EXPECT_EQ(addUsage(a, b), (TokenUsage{11, 22, 33, 44, 55, 66}));
  EXPECT_EQ(a, (TokenUsage{1, 2, 3, 4, 5, 6}));
}

}  // namespace
}  // namespace tallywise
