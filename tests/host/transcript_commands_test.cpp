// list_transcripts, list_transcripts_since and read_from through the command table, over
// temporary homes.
#include "transcript_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>
#include <thread>

#include "early_listing.h"
#include "open_transcript.h"
#include "os_error.h"
#include "read_transcript.h"
#include "temp_home.h"
#include "transcript_command.h"

namespace tallywise {
namespace {

namespace fs = std::filesystem;
using testing::TempHome;

CommandResult run(std::string_view name, const Json& args) { return testing::runTranscriptCommand(name, args); }

Json listing() {
  CommandResult result = run("list_transcripts", Json::object());
  EXPECT_TRUE(result.ok());
  return result.ok() ? std::move(result).value() : Json::array();
}

CommandResult readFrom(const fs::path& path, std::uint64_t offset) {
  return run("read_from", Json{{"path", path.string()}, {"offset", offset}});
}

// "project/sessionId" of each listed transcript, sorted (the listing order is the file system's).
std::vector<std::string> listedNames() {
  std::vector<std::string> names;
  for (const Json& info : listing()) {
    names.push_back(info["project"].get<std::string>() + "/" + info["sessionId"].get<std::string>());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void setMtime(const fs::path& path, time_t seconds, long nanoseconds) {
  const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(ListTranscripts, ListsTheTranscriptsOfProjectFoldersAndOfTheirSessionsSubagents) {
  TempHome home;
  const fs::path projects = home.projects();
  home.transcript(".claude/projects/p1/s1.jsonl", {R"({"type":"user"})"});
  home.transcript(".claude/projects/p1/a.b.jsonl", {});
  for (const char* skipped : {"Notes.JSONL", "a.jsonl.bak", ".jsonl", "s1.json"}) home.write(fs::path(".claude/projects/p1") / skipped, "x");
  fs::create_directories(projects / "p1" / "d.jsonl");
  home.transcript(".claude/projects/p1/s1/subagents/agent-1.jsonl", {});
  home.transcript(".claude/projects/p1/s1/subagents/nested/agent-2.jsonl", {});
  home.transcript(".claude/projects/p1/s1/not-subagents.jsonl", {});
  home.transcript(".claude/projects/p1/notes/agent-3.jsonl", {});
  // Links below a subagents folder are not followed: one that loops lists nothing twice.
  fs::create_directory_symlink(projects / "p1" / "s1" / "subagents", projects / "p1" / "s1" / "subagents" / "loop");
  home.transcript(".claude/projects/loose.jsonl", {});
  ASSERT_EQ(mkfifo((projects / "p1" / "pipe.jsonl").c_str(), 0600), 0);
  // Links are followed by the listing even where they leave the root, as read_from follows them.
  home.transcript("elsewhere/linked-project/s2.jsonl", {});
  fs::create_directory_symlink(home.dir() / "elsewhere" / "linked-project", projects / "p2");
  home.transcript("elsewhere/outside.jsonl", {"{}"});
  fs::create_symlink(home.dir() / "elsewhere" / "outside.jsonl", projects / "p1" / "linked.jsonl");
  fs::create_symlink(home.dir() / "missing.jsonl", projects / "p1" / "dangling.jsonl");

  // The dangling link is listed, so the scan can say why it cannot read it.
  EXPECT_EQ(listedNames(), (std::vector<std::string>{"p1/a.b", "p1/agent-1", "p1/agent-2", "p1/dangling", "p1/linked",
                                                     "p1/s1", "p2/s2"}));
  for (const Json& info : listing()) {
    if (info["sessionId"] == "agent-2") {
      EXPECT_EQ(info["path"], (projects / "p1/s1/subagents/nested/agent-2.jsonl").string());
    }
  }
}

TEST(ListTranscripts, WritesEachRecordWithItsKeysInOrder) {
  TempHome home;
  const fs::path file = home.transcript(".claude/projects/my-proj/abc.jsonl", {"{}", "{}"});
  setMtime(file, 1'700'000'000, 123'999'999);

  const IpcReply reply = testing::transcriptCommandReply("list_transcripts", Json::object());
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.contentType, "application/json");
  const std::string expected = R"([{"path":")" + home.projects().string() +
                               R"(/my-proj/abc.jsonl","project":"my-proj","sessionId":"abc","size":6,"mtimeMs":1700000000123}])";
  EXPECT_EQ(reply.body, expected);
}

// The sessions a listing names, sorted.
std::vector<std::string> sessionsOf(const CommandResult& listed) {
  std::vector<std::string> sessions;
  if (listed.ok()) {
    for (const Json& info : listed.value()) sessions.push_back(info["sessionId"].get<std::string>());
  }
  std::sort(sessions.begin(), sessions.end());
  return sessions;
}

TEST(ListTranscripts, TheFirstCallTakesTheListingMadeAtStartAndLaterOnesListAfresh) {
  TempHome home;
  home.transcript(".claude/projects/p/before.jsonl", {});
  const std::shared_ptr<EarlyListing> early = EarlyListing::start();
  // The worker lets go of the listing once it is made; only that listing can miss this file.
  while (early.use_count() > 1) std::this_thread::yield();
  home.transcript(".claude/projects/p/after.jsonl", {});
  const CommandTable table = testing::transcriptCommandTable(early);

  EXPECT_EQ(sessionsOf(testing::runCommand(table, "list_transcripts", Json::object())), (std::vector<std::string>{"before"}));
  EXPECT_EQ(sessionsOf(testing::runCommand(table, "list_transcripts", Json::object())),
            (std::vector<std::string>{"after", "before"}));
}

TEST(ListTranscripts, AListingMadeTooLongBeforeTheFirstCallIsNotTaken) {
  TempHome home;
  home.transcript(".claude/projects/p/before.jsonl", {});
  const std::shared_ptr<EarlyListing> early = EarlyListing::start(false, std::chrono::milliseconds(0));
  while (early.use_count() > 1) std::this_thread::yield();
  home.transcript(".claude/projects/p/after.jsonl", {});
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const CommandTable table = testing::transcriptCommandTable(early);

  EXPECT_EQ(sessionsOf(testing::runCommand(table, "list_transcripts", Json::object())),
            (std::vector<std::string>{"after", "before"}));
}

TEST(ListTranscriptsSince, LeavesTheListingOutWhileItsDigestStillHolds) {
  TempHome home;
  home.transcript(".claude/projects/p/s.jsonl", {"{}"});
  const auto since = [](const std::string& digest) {
    CommandResult result = run("list_transcripts_since", Json{{"digest", digest}});
    EXPECT_TRUE(result.ok());
    return result.ok() ? std::move(result).value() : Json::object();
  };

  const Json first = since("");
  EXPECT_EQ(first["entries"], listing());
  const std::string digest = first["digest"].get<std::string>();
  EXPECT_EQ(since(digest), Json({{"digest", digest}}));

  home.write(".claude/projects/p/s.jsonl", "{}\n{}\n");
  const Json grown = since(digest);
  EXPECT_NE(grown["digest"], digest);
  EXPECT_EQ(grown["entries"], listing());
}

TEST(ListTranscripts, GivesZeroForTimesBeforeTheEpoch) {
  TempHome home;
  setMtime(home.transcript(".claude/projects/p/old.jsonl", {}), -86'400, 500'000'000);
  const Json list = listing();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["mtimeMs"], 0);
}

TEST(ListTranscripts, ConvertsIllFormedNamesLossilyAndReadFromThenMissesThem) {
  TempHome home;
  home.transcript(".claude/projects/p\xFF/s\xFE.jsonl", {});
  const Json list = listing();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["project"], "p\xEF\xBF\xBD");
  EXPECT_EQ(list[0]["sessionId"], "s\xEF\xBF\xBD");
  const CommandResult read = readFrom(list[0]["path"].get<std::string>(), 0);
  ASSERT_FALSE(read.ok());
  EXPECT_TRUE(read.error().starts_with("path not found: ")) << read.error();
}

TEST(TranscriptCommands, WithoutAProjectsFolderListNothingAndReadNothing) {
  TempHome home;
  EXPECT_EQ(listing(), Json::array());
  const CommandResult read = readFrom(home.projects() / "p" / "s.jsonl", 0);
  ASSERT_FALSE(read.ok());
  EXPECT_TRUE(read.error().starts_with("projects root not found: ")) << read.error();
}

TEST(ReadFrom, ConfinesReadsToTheProjectsRoot) {
  TempHome home;
  const fs::path projects = home.projects();
  home.transcript(".claude/projects/p/s.jsonl", {"{}"});
  home.transcript(".claude/projects/p/s/subagents/agent.jsonl", {"{}"});
  home.write(".claude/settings.json", "{}");
  home.transcript(".claude/projects2/p/s.jsonl", {"{}"});
  home.transcript("elsewhere/p/s.jsonl", {"{}"});
  fs::create_directory_symlink(home.dir() / "elsewhere" / "p", projects / "linked");
  fs::create_symlink(home.dir() / "elsewhere" / "p" / "s.jsonl", projects / "p" / "linked.jsonl");

  const std::string outside = "path is outside the Claude projects directory";
  const std::string isFolder = describeOsError(EISDIR);
  const struct {
    const char* name;
    fs::path path;
    std::string error;  // "" for a successful read; a trailing ": " means "starts with"
  } cases[] = {
      {"transcript", projects / "p" / "s.jsonl", ""},
      {"subagent transcript below a session", projects / "p" / "s" / "subagents" / "agent.jsonl", ""},
      {"symlinked project folder", projects / "linked" / "s.jsonl", ""},
      {"symlinked file", projects / "p" / "linked.jsonl", ""},
      {".. climb to an existing file", projects / ".." / "settings.json", outside},
      {".. climb to a missing file", projects / ".." / "missing.json", outside},
      {"sibling folder projects2", home.dir() / ".claude" / "projects2" / "p" / "s.jsonl", outside},
      {"missing file", projects / "p" / "missing.jsonl", "path not found: "},
      {"NUL inside the path", fs::path(projects.string() + "/p/s.jsonl" + std::string(1, '\0') + "x"), "path not found: "},
      {"empty path", fs::path(), outside},
      {"the root itself", projects, isFolder},
      {"a project folder", projects / "p", isFolder},
  };
  for (const auto& c : cases) {
    const CommandResult read = readFrom(c.path, 0);
    if (c.error.empty()) {
      ASSERT_TRUE(read.ok()) << c.name << ": " << read.error();
      EXPECT_EQ(read.value()["content"], "{}\n") << c.name;
    } else if (c.error.ends_with(": ")) {
      ASSERT_FALSE(read.ok()) << c.name;
      EXPECT_TRUE(read.error().starts_with(c.error)) << c.name << ": " << read.error();
    } else {
      ASSERT_FALSE(read.ok()) << c.name;
      EXPECT_EQ(read.error(), c.error) << c.name;
    }
  }
}

TEST(ReadFrom, ReadsFromTheOffsetToTheEnd) {
  TempHome home;
  const fs::path file = home.write(".claude/projects/p/s.jsonl", "0123456789");
  const struct {
    std::uint64_t offset;
    std::string content;
    std::uint64_t nextOffset;
  } cases[] = {
      {0, "0123456789", 10},
      {4, "456789", 10},
      {10, "", 10},
      {25, "", 25},
      // Past any file the system can hold, up to the largest offset the argument check accepts.
      {std::uint64_t{1} << 62, "", std::uint64_t{1} << 62},
      {std::uint64_t{1} << 63, "", std::uint64_t{1} << 63},
      {std::numeric_limits<std::uint64_t>::max(), "", std::numeric_limits<std::uint64_t>::max()},
  };
  for (const auto& c : cases) {
    const CommandResult read = readFrom(file, c.offset);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(toJsonText(read.value()),
              toJsonText(Json{{"content", c.content}, {"nextOffset", c.nextOffset}}));
  }
}

TEST(ReadFrom, CountsBytesAcrossACharacterSplitBetweenTwoReads) {
  TempHome home;
  // Eight ASCII bytes, then the first two bytes of the three-byte euro sign.
  const fs::path file = home.write(".claude/projects/p/s.jsonl", "12345678\xE2\x82");
  const CommandResult first = readFrom(file, 0);
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(first.value()["content"], "12345678\xEF\xBF\xBD");
  EXPECT_EQ(first.value()["nextOffset"], 10);

  std::ofstream(file, std::ios::binary | std::ios::app) << "\xAC\n";
  const CommandResult second = readFrom(file, 10);
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_EQ(second.value()["content"], "\xEF\xBF\xBD\n");
  EXPECT_EQ(second.value()["nextOffset"], 12);
}

// Makes `path` a file of `size` zero bytes that takes no disk space.
void makeSparse(const fs::path& path, std::uint64_t size) {
  fs::create_directories(path.parent_path());
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
  close(fd);
}

TEST(ReadFrom, RefusesMoreThanItsLimitPastTheOffset) {
  TempHome home;
  const fs::path file = home.projects() / "p" / "sparse.jsonl";
  constexpr std::uint64_t kSize = 100'000'000'000;
  makeSparse(file, kSize);
  const struct {
    std::uint64_t offset;
    std::optional<std::string> content;  // nothing when refused
  } cases[] = {
      {0, std::nullopt},
      {kSize - kReadLimitBytes - 1, std::nullopt},
      {kSize - 4, std::string(4, '\0')},
  };
  for (const auto& c : cases) {
    const CommandResult read = readFrom(file, c.offset);
    if (!c.content) {
      ASSERT_FALSE(read.ok()) << c.offset;
      EXPECT_EQ(read.error(), kReadTooLarge) << c.offset;
    } else {
      ASSERT_TRUE(read.ok()) << c.offset << ": " << read.error();
      EXPECT_EQ(read.value()["content"], *c.content);
      EXPECT_EQ(read.value()["nextOffset"], kSize);
    }
  }
}

TEST(ReadFrom, DoesNotWaitOnANamedPipe) {
  TempHome home;
  fs::create_directories(home.projects() / "p");
  const fs::path pipe = home.projects() / "p" / "pipe.jsonl";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // Refused at once instead of waiting for a writer.
  const CommandResult read = readFrom(pipe, 0);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error(), kNotRegularFile);
}

}  // namespace
}  // namespace tallywise
