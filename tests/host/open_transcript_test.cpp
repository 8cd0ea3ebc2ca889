// The guarded open: what is opened is what was checked, and only regular files are read.
#include "open_transcript.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "os_error.h"
#include "read_transcript.h"
#include "temp_home.h"

namespace tallywise {
namespace {

namespace fs = std::filesystem;
using testing::TempHome;

// The content of `path` opened through the guard, or the guard's or the read's error text.
std::string readGuarded(const fs::path& root, const fs::path& path) {
  const Result<OpenFile> file = openTranscript(root.string(), path.string());
  if (!file.ok()) return "error: " + file.error();
  const Result<ReadChunk> chunk = readTranscriptFrom(file.value(), 0);
  return chunk.ok() ? chunk.value().content : "error: " + chunk.error();
}

// Binds a Unix socket at `path`, which stays after the descriptor closes.
void makeSocket(const fs::path& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
  close(fd);
}

TEST(OpenTranscript, FollowsTheUsersLinksButNoNameThatLeavesTheRoot) {
  TempHome home;
  const fs::path root = home.projects();
  home.write(".claude/projects/p/s.jsonl", "inside\n");
  home.write(".claude/projects2/p/s.jsonl", "sibling\n");
  home.write("elsewhere/s.jsonl", "outside\n");
  fs::create_symlink(root / "p" / "s.jsonl", root / "p" / "alias.jsonl");
  fs::create_symlink(home.dir() / "elsewhere" / "s.jsonl", root / "p" / "out.jsonl");
  fs::create_directory_symlink(home.dir() / "elsewhere", root / "linked");
  fs::create_symlink("/dev/zero", root / "p" / "zero.jsonl");
  fs::create_symlink(root / "p" / "gone.jsonl", root / "p" / "dangling.jsonl");
  fs::create_symlink(root / "p" / "loop-b.jsonl", root / "p" / "loop-a.jsonl");
  fs::create_symlink(root / "p" / "loop-a.jsonl", root / "p" / "loop-b.jsonl");
  ASSERT_EQ(mkfifo((root / "p" / "pipe.jsonl").c_str(), 0600), 0);
  makeSocket(root / "p" / "socket.jsonl");

  const std::string outside = "error: path is outside the Claude projects directory";
  const std::string notRegular = std::string("error: ") + kNotRegularFile;
  const struct {
    fs::path path;
    std::string expected;
  } cases[] = {
      {root / "p" / "s.jsonl", "inside\n"},
      {root / "p" / "alias.jsonl", "inside\n"},
      {root / "p" / "out.jsonl", "outside\n"},  // the user's link to a file elsewhere
      {root / "linked" / "s.jsonl", "outside\n"},  // and to a project folder elsewhere
      {root / "p" / ".." / ".." / ".." / "elsewhere" / "s.jsonl", outside},
      {root / "p" / "." / "s.jsonl", outside},
      {fs::path(root.string() + "/p//s.jsonl"), outside},
      {home.dir() / ".claude" / "projects2" / "p" / "s.jsonl", outside},
      {root / "p" / "zero.jsonl", notRegular},
      {root / "p" / "pipe.jsonl", notRegular},
      {root / "p" / "socket.jsonl", notRegular},
      {root / "p" / "dangling.jsonl", "error: path not found: " + describeOsError(ENOENT)},
      {root / "p" / "loop-a.jsonl", "error: path not found: " + describeOsError(ELOOP)},
      {root / "p", "error: " + describeOsError(EISDIR)},
  };
  for (const auto& c : cases) EXPECT_EQ(readGuarded(root, c.path), c.expected) << c.path;
}

TEST(OpenRegularFile, RefusesWhatIsNotARegularFile) {
  TempHome home;
  const fs::path file = home.write("s.jsonl", "{}\n");
  ASSERT_EQ(mkfifo((home.dir() / "pipe").c_str(), 0600), 0);
  const struct {
    fs::path path;
    std::string error;  // "" when it opens
  } cases[] = {
      {file, ""},
      {"/dev/zero", kNotRegularFile},
      {home.dir() / "pipe", kNotRegularFile},
      {home.dir(), describeOsError(EISDIR)},
      {home.dir() / "missing", describeOsError(ENOENT)},
  };
  for (const auto& c : cases) {
    const Result<OpenFile> opened = openRegularFile(c.path);
    EXPECT_EQ(opened.ok() ? "" : opened.error(), c.error) << c.path;
  }
}

}  // namespace
}  // namespace tallywise
