// Transcript access over the Windows API, run under Wine: the projects root, the listing's
// names and sizes, the guarded open and reads beside a writer that keeps the file open.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "file_time.h"
#include "list_transcripts.h"
#include "open_transcript.h"
#include "projects_root.h"
#include "read_transcript.h"
#include "temp_root_windows.h"
#include "transcript_pieces.h"
#include "wide_text_windows.h"

namespace tallywise {
namespace {

namespace fs = std::filesystem;
using testing::TempRoot;

// A path read through the guard, and what it gives: its content, or "error: " and the failure.
struct ReadCase {
  std::string path;
  std::string read;
};

std::string readGuarded(const std::string& root, const std::string& path, std::uint64_t offset = 0) {
  const Result<OpenFile> file = openTranscript(root, path);
  if (!file.ok()) return "error: " + file.error();
  const Result<ReadChunk> chunk = readTranscriptFrom(file.value(), offset);
  return chunk.ok() ? chunk.value().content : "error: " + chunk.error();
}

TEST(WideText, UnpairedSurrogatesBecomeReplacementCharacters) {
  struct Case {
    std::wstring utf16;
    std::string utf8;
  };
  const Case cases[] = {
      {L"plain", "plain"},
      {L"\u00e9\u4e2d", "\xC3\xA9\xE4\xB8\xAD"},
      {std::wstring{0xD83D, 0xDE42}, "\xF0\x9F\x99\x82"},                    // outside the BMP
      {std::wstring{L'a', 0xD83D, L'b'}, "a\xEF\xBF\xBD" "b"},               // a lone high surrogate
      {std::wstring{0xDE42, 0xD83D}, "\xEF\xBF\xBD\xEF\xBF\xBD"},            // reversed pair
  };
  for (const Case& c : cases) {
    EXPECT_EQ(narrowText(c.utf16), c.utf8);
    if (c.utf8.find("\xEF\xBF\xBD") == std::string::npos) {
      EXPECT_EQ(widenText(c.utf8), c.utf16);
    }
  }
}

TEST(ProjectsRoot, FollowsClaudeConfigDirElseTheProfileFolder) {
  _putenv_s("CLAUDE_CONFIG_DIR", "D:\\claude");
  EXPECT_EQ(projectsRoot(), "D:\\claude\\projects");
  _putenv_s("CLAUDE_CONFIG_DIR", "");
  const std::string profile = profileFolder();
  EXPECT_NE(profile, ".");
  EXPECT_EQ(projectsRoot(), profile + "\\.claude\\projects");
  EXPECT_EQ(displayedProjectsRoot(), "~\\.claude\\projects");
}

TEST(ListTranscripts, ListsTranscriptsBySessionWithWideNamesSizesAndTimes) {
  TempRoot home;
  home.write("p/one.jsonl", "12345");
  home.write(u8"p/\u00e9t\u00e9-\U0001F642.jsonl", "ab");
  home.write("p/s1/subagents/agent-a.jsonl", "x");
  home.write("p/s1/subagents/deep/agent-b.jsonl", "");
  home.write("p/notes.txt", "no");
  home.write("p/upper.JSONL", "no");
  home.write("p/old.jsonl.bak", "no");
  fs::create_directories(home.projects() / "p" / "folder.jsonl");
  home.write("stray.jsonl", "not in a project");

  std::vector<TranscriptInfo> listed = listTranscripts(home.root());
  std::ranges::sort(listed, {}, &TranscriptInfo::path);
  std::vector<std::string> names;
  for (const TranscriptInfo& info : listed) {
    names.push_back(info.path.substr(home.root().size()));
    EXPECT_EQ(info.project, "p");
    const Result<FileFacts> facts = fileFacts(info.path);
    ASSERT_TRUE(facts.ok()) << info.path;
    EXPECT_EQ(info.size, facts.value().size);
    EXPECT_EQ(info.mtimeMs, facts.value().mtimeMs);
    EXPECT_GT(info.mtimeMs, 1'600'000'000'000u);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"\\p\\one.jsonl", "\\p\\s1\\subagents\\agent-a.jsonl",
                                             "\\p\\s1\\subagents\\deep\\agent-b.jsonl",
                                             "\\p\\\xC3\xA9t\xC3\xA9-\xF0\x9F\x99\x82.jsonl"}));
  EXPECT_EQ(listed.back().sessionId, "\xC3\xA9t\xC3\xA9-\xF0\x9F\x99\x82");
  EXPECT_EQ(listed.back().size, 2u);
  EXPECT_TRUE(listTranscripts(home.root() + "\\missing").empty());
}

TEST(OpenTranscript, ReadsOnlyWhatLiesBelowTheRootByNameAndByFinalPath) {
  TempRoot home;
  const std::string root = home.root();
  home.write("p/s.jsonl", "inside\n");
  const std::string sibling = TempRoot::utf8(home.dir() / ".claude" / "projects2" / "p");
  fs::create_directories(sibling);
  std::ofstream(fs::path(sibling) / "s.jsonl") << "sibling\n";
  // A name past 260 characters takes the long-path form.
  const std::string longFolder(120, 'l');
  home.write(fs::path("p") / longFolder / longFolder / "long.jsonl", "long\n");

  const ReadCase cases[] = {
      {root + "\\p\\s.jsonl", "inside\n"},
      {root + "/p/s.jsonl", "inside\n"},
      {root + "\\p\\" + longFolder + "\\" + longFolder + "\\long.jsonl", "long\n"},
      {root + "\\p\\..\\p\\s.jsonl", "error: path is outside the Claude projects directory"},
      {root + "2\\p\\s.jsonl", "error: path is outside the Claude projects directory"},
      {sibling + "\\s.jsonl", "error: path is outside the Claude projects directory"},
      {root + "\\p\\gone.jsonl", "error: path not found: "},
      {root + "\\p", "error: "},
  };
  for (const ReadCase& c : cases) {
    const std::string read = readGuarded(root, c.path);
    if (c.read.ends_with(": ")) {
      EXPECT_TRUE(read.starts_with(c.read)) << c.path << " gave " << read;
      EXPECT_NE(read.find("(os error "), std::string::npos) << read;
    } else {
      EXPECT_EQ(read, c.read) << c.path;
    }
  }
  EXPECT_TRUE(readGuarded(root + "\\nowhere", root + "\\nowhere\\p\\s.jsonl").starts_with("error: projects root not found: "));
}

// Wine cannot make links itself, but follows those of the system below it: the test's fixture
// makes a tree with links (named in TALLYWISE_LINKED_TREE, as Windows spells it) beforehand.
TEST(OpenTranscript, FollowsLinksThatStayBelowTheRootAndRefusesThoseThatLeaveIt) {
  const char* tree = std::getenv("TALLYWISE_LINKED_TREE");
  if (tree == nullptr || *tree == '\0') GTEST_SKIP() << "no linked tree prepared";
  const std::string root = std::string(tree) + "\\projects";
  const ReadCase cases[] = {
      {root + "\\p\\s.jsonl", "inside\n"},
      {root + "\\p\\alias.jsonl", "inside\n"},
      {root + "\\p\\out.jsonl", "error: path is outside the Claude projects directory"},
      {root + "\\linked\\s.jsonl", "error: path is outside the Claude projects directory"},
  };
  for (const ReadCase& c : cases) EXPECT_EQ(readGuarded(root, c.path), c.read) << c.path;
}

TEST(OpenTranscript, ReadsBesideAWriterThatKeepsTheFileOpenAndLetsItRenameAndDelete) {
  TempRoot home;
  const fs::path path = home.projects() / "p" / "s.jsonl";
  fs::create_directories(path.parent_path());
  // A writer as Claude Code's runtime opens its transcript: sharing reads, writes and deletes.
  const HANDLE writer = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  auto append = [&](std::string_view bytes) {
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(writer, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  };
  append("{\"a\":1}\n{\"b\":\"\xC3");
  const std::string name = TempRoot::utf8(path);
  EXPECT_EQ(readGuarded(home.root(), name, 8), "{\"b\":\"\xEF\xBF\xBD");

  Result<OpenFile> file = openTranscript(home.root(), name);
  ASSERT_TRUE(file.ok()) << file.error();
  LineCarry carry;
  std::string lines;
  const auto collect = [&](std::string_view piece) { lines += piece; };
  ASSERT_TRUE(readAppendedLines(file.value(), carry, collect).ok());
  append("\xA9\"}\n");
  ASSERT_TRUE(readAppendedLines(file.value(), carry, collect).ok());
  EXPECT_EQ(lines, "{\"a\":1}\n{\"b\":\"\xC3\xA9\"}\n");

  // The open transcript does not keep the writer from renaming or deleting it.
  const fs::path moved = path.parent_path() / "moved.jsonl";
  EXPECT_TRUE(MoveFileExW(path.c_str(), moved.c_str(), 0)) << GetLastError();
  EXPECT_TRUE(DeleteFileW(moved.c_str())) << GetLastError();
  CloseHandle(writer);
}

}  // namespace
}  // namespace tallywise
