// A crash between unpacking a new version and swapping it in costs nothing: the old version
// stays whole and working, and the next install clears what the crash left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <vector>

#include "install_tree.h"
#include "update_fixture.h"

namespace tallywise {
namespace {

namespace fs = std::filesystem;

// The install's steps up to the swap: the lock, a staging folder, the package saved and
// unpacked there; the new tree's top folder.
fs::path unpackBeside(const fs::path& root, const std::string& package, std::optional<StagingFolder>& staging) {
  Result<StagingFolder> made = StagingFolder::make(root);
  if (!made.ok()) return {};
  staging.emplace(std::move(made).value());
  testing::writeFile(staging->path() / "package", package, fs::perms::owner_read | fs::perms::owner_write);
  const int fd = open((staging->path() / "package").c_str(), O_RDONLY | O_CLOEXEC);
  Result<fs::path> top = unpackPackage(fd, staging->path());
  close(fd);
  return top.ok() ? top.value() : fs::path();
}

TEST(Swap, AKillBetweenUnpackAndSwapLeavesTheOldVersionWorking) {
  testing::TempDir dir;
  const fs::path apps = dir.path() / "apps";
  const fs::path root = testing::makeInstallTree(apps, "0.2.3");
  const std::string package = testing::makePackage(dir.path(), "9.9.9");
  const auto before = testing::snapshot(root);

  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // No other thread runs in this test, so the child may do real work after fork().
    Result<InstallLock> lock = InstallLock::take(root);
    std::optional<StagingFolder> staging;
    if (!lock.ok() || unpackBeside(root, package, staging).empty()) _exit(1);
    raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child stopped before the kill";

  EXPECT_EQ(testing::snapshot(root), before);
  EXPECT_EQ(testing::outputOf(root / "bin" / "tallywise"), "0.2.3\n");

  {
    // The kill released the lock; the next install clears what the killed one left.
    Result<InstallLock> lock = InstallLock::take(root);
    ASSERT_TRUE(lock.ok()) << lock.error();
    std::optional<StagingFolder> staging;
    const fs::path top = unpackBeside(root, package, staging);
    ASSERT_FALSE(top.empty());
    ASSERT_TRUE(swapIn(top, root).ok());
  }
  EXPECT_EQ(testing::outputOf(root / "bin" / "tallywise"), "9.9.9\n");
  std::vector<std::string> beside;
  for (const fs::directory_entry& entry : fs::directory_iterator(apps)) beside.push_back(entry.path().filename());
  EXPECT_EQ(beside.size(), 2u) << "the tree and the lock file, nothing else";
}

}  // namespace
}  // namespace tallywise
