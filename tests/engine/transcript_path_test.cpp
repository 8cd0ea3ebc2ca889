#include "transcript_path.h"

#include <gtest/gtest.h>

namespace tallywise {
namespace {

TEST(TranscriptPath, ReadsProjectSessionAndSubagentFromThePath) {
  const struct {
    const char* path;
    const char* project;
    const char* sessionId;
    bool subagent;
  } cases[] = {
      {"C:/Users/me/.claude/projects/C--work-app/0b1c.jsonl", "C--work-app", "0b1c", false},
      {"C:/Users/me/.claude/projects/C--work-app/0b1c/subagents/agent-7.jsonl", "C--work-app",
       "agent-7", true},
      {"C:\\Users\\me\\.claude/projects\\C--work-app\\0b1c.jsonl", "C--work-app", "0b1c", false},
      {"D:/logs/x/y.jsonl", "x", "y", false},
      {"/home/me/.claude/projects/top.jsonl", "projects", "top", false},
      {"/home/me//.claude//projects//app//s.jsonl", "app", "s", false},
      {"/a/.claude/x/projects/app/s.jsonl", "app", "s", false},  // ".claude" not right before
      {"s.JSONL", "", "s.JSONL", false},
      {"/data/Subagents/s.jsonl", "Subagents", "s", false},
      {"/data/p/subagents", "p", "subagents", false},  // the file name itself does not count
  };
  for (const auto& c : cases) {
    EXPECT_EQ(projectFromPath(c.path), c.project) << c.path;
    EXPECT_EQ(sessionIdFromPath(c.path), c.sessionId) << c.path;
    EXPECT_EQ(isSubagentPath(c.path), c.subagent) << c.path;
  }
}

TEST(TranscriptPath, TheListingTakesOnlyTheExactLowerCaseExtension) {
  const struct {
    std::string_view name;
    std::optional<std::string_view> stem;
  } cases[] = {
      {"abc.jsonl", "abc"},
      {"a.b.jsonl", "a.b"},
      {"..jsonl", "."},
      {".jsonl", std::nullopt},
      {"Notes.JSONL", std::nullopt},
      {"a.jsonl.bak", std::nullopt},
      {"a.json", std::nullopt},
      {"jsonl", std::nullopt},
      {"a.jsonl ", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(transcriptStem(c.name), c.stem) << c.name;
    // The listing and the live tracker give a listed file the same session id.
    if (c.stem) {
      EXPECT_EQ(sessionIdFromPath(c.name), *c.stem) << c.name;
    }
  }
}

}  // namespace
}  // namespace tallywise
