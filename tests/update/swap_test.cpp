// A crash between unpacking a new version and swapping it in costs nothing: the old version
// stays whole and working, and the next install clears what the crash left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "install_tree.h"
#include "update_fixture.h"

namespace tallywise {
namespace {

namespace fs = std::filesystem;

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
    if (!unpackBeside(package, root).ok()) _exit(1);
    raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child stopped before the kill";

  EXPECT_EQ(testing::snapshot(root), before);
  EXPECT_EQ(testing::outputOf(root / "bin" / "tallywise"), "0.2.3\n");

  Result<StagedTree> staged = unpackBeside(package, root);
  ASSERT_TRUE(staged.ok()) << staged.error();
  ASSERT_TRUE(swapIn(staged.value(), root).ok());
  EXPECT_EQ(testing::outputOf(root / "bin" / "tallywise"), "9.9.9\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(apps), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace tallywise
