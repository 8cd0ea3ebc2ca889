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
      {"D:/logs/x/0b1c/subagents/agent-7.jsonl", "x", "agent-7", true},
      {"/r/x/0b1c/subagents/deeper/agent-8.jsonl", "x", "agent-8", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(projectFromPath(c.path), c.project) << c.path;
    EXPECT_EQ(sessionIdFromPath(c.path), c.sessionId) << c.path;
    EXPECT_EQ(isSubagentPath(c.path), c.subagent) << c.path;
  }
}

TEST(TranscriptPath, NamesTheSessionASubagentsTranscriptBelongsTo) {
  const struct {
    const char* path;
    std::optional<std::string> lineSessionId;
    std::optional<std::string> parent;
  } cases[] = {
      {"/r/proj/0b1c/subagents/agent-7.jsonl", "other", "0b1c"},  // the folder decides
      {"/r/proj/0b1c/subagents/nested/agent-8.jsonl", std::nullopt, "0b1c"},
      {"/r/proj/agent-a1.jsonl", "0b1c", "0b1c"},  // older versions: the lines decide
      {"/r/proj/agent-a1.jsonl", std::nullopt, std::nullopt},
      {"/r/proj/agent-a1.jsonl", "", std::nullopt},
      {"/r/proj/agent-a1.jsonl", "agent-a1", std::nullopt},
      {"/r/proj/0b1c.jsonl", "0b1c", std::nullopt},
      {"/r/proj/0b1c.jsonl", "resumed-from", std::nullopt},  // only agent-* files are subagents
  };
  for (const auto& c : cases) {
    EXPECT_EQ(subagentParent(c.path, c.lineSessionId), c.parent) << c.path;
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
