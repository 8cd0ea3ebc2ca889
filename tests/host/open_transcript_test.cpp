// The guarded open: what is opened is what was checked, and only regular files are read.
#include "open_transcript.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "os_error.h"
#include "read_transcript.h"
#include "temp_home.h"

namespace tallywise {
namespace {

namespace fs = std::filesystem;
using testing::TempHome;

constexpr Confinement kConfinements[] = {Confinement::best, Confinement::checkAfterOpen};
const char* nameOf(Confinement confinement) { return confinement == Confinement::best ? "best" : "checkAfterOpen"; }

// The content of `path` opened through the guard, or the guard's or the read's error text.
std::string readGuarded(const fs::path& root, const fs::path& path, Confinement confinement) {
  const Result<OpenFile> file = openTranscript(root.string(), path.string(), confinement);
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

TEST(OpenTranscript, KeepsToTheRootWhicheverWayItChecks) {
  TempHome home;
  const fs::path root = home.projects();
  home.write(".claude/projects/p/s.jsonl", "inside\n");
  home.write("elsewhere/s.jsonl", "outside\n");
  fs::create_symlink(root / "p" / "s.jsonl", root / "p" / "alias.jsonl");
  fs::create_symlink(home.dir() / "elsewhere" / "s.jsonl", root / "p" / "out.jsonl");
  fs::create_directory_symlink(home.dir() / "elsewhere", root / "linked");
  fs::create_symlink("/dev/zero", root / "p" / "zero.jsonl");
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
      {root / "p" / "out.jsonl", outside},
      {root / "linked" / "s.jsonl", outside},
      {root / "p" / "zero.jsonl", outside},
      {root / "p" / "pipe.jsonl", notRegular},
      {root / "p" / "socket.jsonl", notRegular},
      {root / "p", "error: " + describeOsError(EISDIR)},
  };
  for (Confinement confinement : kConfinements) {
    for (const auto& c : cases) EXPECT_EQ(readGuarded(root, c.path, confinement), c.expected) << nameOf(confinement) << " " << c.path;
  }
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

// Reads that race a swap of what a name under the root stands for: `swapped` and a link to
// `outside` (below the home) trade places again and again, each trade atomic.
const struct {
  const char* name;
  const char* swapped;  // below the root
  const char* outside;  // below the home
} kSwaps[] = {
    {"the transcript itself", "p/s.jsonl", "elsewhere/s.jsonl"},
    {"its project folder", "p", "elsewhere"},
};

// How many reads race each swap: in that many, an open by name after the check read the
// outside file hundreds of times.
constexpr int kRacedReads = 2000;

TEST(OpenTranscript, NeverReturnsAByteOfAFileOutsideTheRootWhileLinksAreSwapped) {
  for (Confinement confinement : kConfinements) {
    for (const auto& swap : kSwaps) {
      TempHome home;
      const fs::path root = home.projects();
      home.write(".claude/projects/p/s.jsonl", "inside\n");
      home.write("elsewhere/s.jsonl", "SECRET\n");
      const fs::path swapped = root / swap.swapped;
      const fs::path link = root / "link";
      fs::create_symlink(home.dir() / swap.outside, link);

      std::atomic<bool> stop = false;
      std::thread swapper([&] {
        while (!stop) renameat2(AT_FDCWD, link.c_str(), AT_FDCWD, swapped.c_str(), RENAME_EXCHANGE);
      });
      int leaked = 0;
      int inside = 0;
      for (int i = 0; i < kRacedReads; ++i) {
        const std::string read = readGuarded(root, root / "p" / "s.jsonl", confinement);
        leaked += read.find("SECRET") != std::string::npos;
        inside += read == "inside\n";
      }
      stop = true;
      swapper.join();
      EXPECT_EQ(leaked, 0) << nameOf(confinement) << ", swapping " << swap.name;
      EXPECT_GT(inside, 0) << nameOf(confinement) << ", swapping " << swap.name << ": no read got through at all";
    }
  }
}

}  // namespace
}  // namespace tallywise
