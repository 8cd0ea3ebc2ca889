#include "transcript_name.h"

#include <gtest/gtest.h>

namespace tallywise {
namespace {

TEST(LiesUnder, ComparesWholeComponents) {
  const struct {
    std::string_view path;
    std::string_view root;
    bool under;
  } cases[] = {
      {"/h/.claude/projects", "/h/.claude/projects", true},
      {"/h/.claude/projects/p/a.jsonl", "/h/.claude/projects", true},
      {"/h/.claude/projects2/p/a.jsonl", "/h/.claude/projects", false},
      {"/h/.claude/project", "/h/.claude/projects", false},
      {"/h/.claude/settings.json", "/h/.claude/projects", false},
      {"/anything", "/", true},
  };
  for (const auto& c : cases) EXPECT_EQ(liesUnder(c.path, c.root), c.under) << c.path << " under " << c.root;
}

}  // namespace
}  // namespace tallywise
