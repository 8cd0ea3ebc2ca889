#include "semver.h"

#include <gtest/gtest.h>

#include <string_view>

namespace tallywise {
namespace {

TEST(SemVer, ReadsVersionsAndRefusesOtherTexts) {
  struct Case {
    std::string_view text;
    bool valid;
  };
  const Case cases[] = {
      {"0.2.3", true},          {"v1.0.0", true},        {"1.0.0-rc.1", true},   {"1.0.0+build.5", true},
      {"1.0.0-alpha-1.x+b", true}, {"1.0", false},        {"1.0.0.0", false},     {"01.0.0", false},
      {"1.0.0-01", false},      {"1.0.0-", false},       {"1.0.0-a..b", false},  {"1.0.0+", false},
      {"1.0.0 ", false},        {"", false},             {"18446744073709551616.0.0", false},
  };
  for (const Case& c : cases) EXPECT_EQ(parseSemVer(c.text).has_value(), c.valid) << c.text;
}

TEST(SemVer, OrdersByPrecedence) {
  // Each version ranks strictly below the next (the chain of semver.org's section 11).
  const std::string_view chain[] = {"0.2.3",       "0.2.10",      "0.10.0",     "1.0.0-alpha", "1.0.0-alpha.1",
                                    "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",
                                    "1.0.0",       "2.0.0"};
  for (std::size_t i = 0; i + 1 < std::size(chain); ++i) {
    EXPECT_LT(*parseSemVer(chain[i]), *parseSemVer(chain[i + 1])) << chain[i] << " < " << chain[i + 1];
  }
  EXPECT_EQ(*parseSemVer("1.0.0+one"), *parseSemVer("v1.0.0+two"));  // build metadata has no say
}

}  // namespace
}  // namespace tallywise
