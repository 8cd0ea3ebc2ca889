// The updater against a loopback server, with keys and packages made here: the check's
// answers, and that every refused package leaves the install tree byte for byte as it was.
#include "updater.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

#include "identity.h"
#include "install_tree.h"
#include "loopback_server.h"
#include "update_fixture.h"

namespace tallywise {
namespace {

namespace fs = std::filesystem;
using testing::LoopbackServer;

class UpdaterTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  testing::SigningKey key{dir.path() / "key"};
  LoopbackServer server;
  fs::path apps = dir.path() / "apps";
  fs::path root = testing::makeInstallTree(apps, "0.2.3");
  std::string package = testing::makePackage(dir.path(), "9.9.9");

  UpdateSettings settings() const { return {server.url("/latest.json"), key.publicKey(), true, root}; }

  UpdateOffer offer(std::string signature) const {
    UpdateOffer offer;
    offer.version = "9.9.9";
    offer.url = server.url("/package");
    offer.signature = std::move(signature);
    return offer;
  }

  // Installs `offer` and returns the progress events it sent.
  Result<std::monostate> install(const UpdateOffer& offer, std::vector<Json>* events = nullptr) {
    return downloadAndInstall(settings(), offer, [events](Json event) {
      if (events != nullptr) events->push_back(std::move(event));
    });
  }
};

TEST_F(UpdaterTest, CheckReadsTheEndpointsAnswer) {
  struct Case {
    const char* what;
    LoopbackServer::Answer answer;
    std::string version;  // of the offer, "" for none
    std::string failure = "";
  };
  const std::string offered = R"({"version":"0.3.0","platforms":{"linux-x86_64-tar":{"url":"u","signature":"s"}}})";
  const Case cases[] = {
      {"204 No Content", testing::answer(204), ""},
      {"an offer", testing::answer(200, offered), "0.3.0"},
      {"the same version", testing::answer(200, R"({"version":"0.2.3"})"), ""},
      {"a server error", testing::answer(500, offered), "", "Could not fetch a valid release JSON from the remote"},
      {"no JSON", testing::answer(200, "<html>"), "", "Could not fetch a valid release JSON from the remote"},
  };
  for (const Case& c : cases) {
    server.serve("/latest.json", c.answer);
    Result<std::optional<UpdateOffer>> checked = checkForUpdate(settings());
    if (!c.failure.empty()) {
      ASSERT_FALSE(checked.ok()) << c.what;
      EXPECT_EQ(checked.error(), c.failure) << c.what;
      continue;
    }
    ASSERT_TRUE(checked.ok()) << c.what << ": " << checked.error();
    EXPECT_EQ(checked.value() ? checked.value()->version : "", c.version) << c.what;
  }
  EXPECT_EQ(server.lastHeader("/latest.json", "Accept"), "application/json");
}

TEST_F(UpdaterTest, CheckWithTheEndpointDownCarriesTheClientsTextAndAddress) {
  UpdateSettings down = settings();
  down.endpoint = "http://127.0.0.1:1/latest.json";
  Result<std::optional<UpdateOffer>> checked = checkForUpdate(down);
  ASSERT_FALSE(checked.ok());
  EXPECT_TRUE(checked.error().ends_with(" (http://127.0.0.1:1/latest.json)")) << checked.error();
}

TEST_F(UpdaterTest, PlainHttpIsRefusedUnlessAllowed) {
  server.serve("/latest.json", testing::answer(204));
  UpdateSettings shipped = settings();
  shipped.plainHttpAllowed = false;
  EXPECT_FALSE(checkForUpdate(shipped).ok());
  EXPECT_EQ(server.requests("/latest.json"), 0);
}

TEST_F(UpdaterTest, RefusedPackagesLeaveTheInstallTreeUntouched) {
  testing::SigningKey other(dir.path() / "other");
  std::string tampered = package;
  tampered[tampered.size() / 2] ^= 0x01;
  const std::string signature = key.signRelease(package, "9.9.9");
  const std::string signatureFile = testing::readFile(dir.path() / "key" / "message.minisig");
  std::string editedComment = signatureFile;
  editedComment.replace(editedComment.find("trusted comment: tallywise 9.9.9"), 32, "trusted comment: tallywise 9.9.8");
  const std::string withoutProgram = testing::makePackage(dir.path(), "9.9.9", false);
  const std::string notAnArchive = "MZ this is no tarball";
  // Whoever controls the manifest but not the key offers an older signed release as a newer one.
  const std::string older = testing::makePackage(dir.path(), "0.0.1");
  const std::string misrecorded = testing::makePackage(dir.path(), "9.9.9", true, "0.0.1");

  struct Case {
    const char* what;
    std::string served;
    std::string signature;
    std::string failure;
    unsigned status = 200;
    std::string version = "9.9.9";  // the manifest's
  };
  const Case cases[] = {
      {"signed by another key", package, other.signRelease(package, "9.9.9"),
       "The signature was created with a different key than the one provided"},
      {"a tampered byte", tampered, signature, "The signature verification failed"},
      {"a truncated signature", package, testing::base64(signatureFile.substr(0, signatureFile.size() / 2)),
       "Invalid encoding in minisign data"},
      {"a signature that is no base64", package, "not base64!", "Invalid encoding in minisign data"},
      {"an edited trusted comment", package, testing::base64(editedComment), "The signature verification failed"},
      {"an older release offered as a newer one", older, key.signRelease(older, "0.0.1"),
       "the update package is signed as \"tallywise 0.0.1 linux-x86_64-tar\", not as tallywise 9.9.9 for this system"},
      {"a package signed without its version", package, key.sign(package),
       "the update package is signed as \"release\", not as tallywise 9.9.9"},
      {"a package signed for another system", package, key.sign(package, false, "tallywise 9.9.9 linux-aarch64-tar"),
       "the update package is signed as \"tallywise 9.9.9 linux-aarch64-tar\""},
      {"an older release offered as what it is", older, key.signRelease(older, "0.0.1"),
       "the update package is version 0.0.1, which is not newer than the running " + std::string(kVersion), 200,
       "0.0.1"},
      {"a tree that records another version", misrecorded, key.signRelease(misrecorded, "9.9.9"),
       "the update package holds version \"0.0.1\", not the offered 9.9.9"},
      {"no program in the package", withoutProgram, key.signRelease(withoutProgram, "9.9.9"),
       "the update package cannot be unpacked: the package holds no install tree with bin/tallywise"},
      {"no archive at all", notAnArchive, key.signRelease(notAnArchive, "9.9.9"), "the update package cannot be unpacked: "},
      {"a download that fails", package, signature, "the update download answered HTTP 404", 404},
  };
  // The lock file beside the tree is the only thing an install leaves, refused or not.
  { Result<InstallLock> lock = InstallLock::take(root); }
  const auto before = testing::snapshot(apps);
  for (const Case& c : cases) {
    server.serve("/package", testing::answer(c.status, c.served));
    UpdateOffer offered = offer(c.signature);
    offered.version = c.version;
    Result<std::monostate> installed = install(offered);
    ASSERT_FALSE(installed.ok()) << c.what;
    EXPECT_TRUE(installed.error().starts_with(c.failure)) << c.what << ": " << installed.error();
    EXPECT_EQ(testing::snapshot(apps), before) << c.what;
  }
}

TEST_F(UpdaterTest, OneInstallAtATimePerTree) {
  // The first install's download trickles, so the second comes while it holds the tree.
  LoopbackServer::Answer slow = testing::answer(200, package, false);
  slow.tricklePerByte = std::chrono::microseconds(1);
  server.serve("/package", testing::answer(200, package));
  server.serve("/slow", slow);
  UpdateOffer first = offer(key.signRelease(package, "9.9.9"));
  first.url = server.url("/slow");
  std::optional<Result<std::monostate>> firstOutcome;
  std::thread installer([&] { firstOutcome.emplace(install(first)); });
  while (server.requests("/slow") == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const Result<std::monostate> second = install(offer(key.signRelease(package, "9.9.9")));
  installer.join();

  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error(), "another update of " + root.string() + " is being installed");
  ASSERT_TRUE(firstOutcome->ok()) << firstOutcome->error();
  EXPECT_EQ(testing::outputOf(root / "bin" / "tallywise"), "9.9.9\n");
}

// Read-only folders bind only users other than root, so as root the steps run in a child that
// has become the unprivileged user nobody, over a tree it owns.
TEST_F(UpdaterTest, ReadOnlyFoldersNeverBlockTheNextInstall) {
  constexpr uid_t kNobody = 65534;
  const bool asRoot = geteuid() == 0;
  if (asRoot) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir.path())) {
      ASSERT_EQ(lchown(entry.path().c_str(), kNobody, kNobody), 0);
    }
    ASSERT_EQ(chown(dir.path().c_str(), kNobody, kNobody), 0);
  }
  const auto steps = [&]() -> bool {
    // An old version's read-only folder, swapped out by an earlier install that was stopped
    // before it could remove it.
    const fs::path leftover = apps / ("." + root.filename().string() + ".update-old");
    testing::writeFile(leftover / "share" / "doc" / "NOTES", "old", fs::perms::owner_read);
    fs::permissions(leftover / "share" / "doc", fs::perms::owner_read | fs::perms::owner_exec);
    Result<InstallLock> lock = InstallLock::take(root);
    if (!lock.ok()) return false;
    {
      Result<StagingFolder> staging = StagingFolder::make(root);
      if (!staging.ok()) return false;
      // And this install's own: the old version it swaps out holds one too.
      testing::writeFile(staging.value().path() / "old" / "locked" / "file", "old", fs::perms::owner_read);
      fs::permissions(staging.value().path() / "old" / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    }
    return std::distance(fs::directory_iterator(apps), fs::directory_iterator()) == 2;  // the tree and the lock
  };
  if (!asRoot) {
    EXPECT_TRUE(steps());
    return;
  }
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) _exit(setgid(kNobody) == 0 && setuid(kNobody) == 0 && geteuid() == kNobody && steps() ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "as nobody, a read-only folder stayed or blocked the install";
}

TEST_F(UpdaterTest, TricklingServersCannotKeepTheUpdaterPending) {
  LoopbackServer::Answer trickle = testing::answer(200, std::string(4096, 'x'), false);
  trickle.tricklePerByte = std::chrono::milliseconds(100);
  server.serve("/latest.json", trickle);
  server.serve("/package", trickle);
  UpdateSettings limited = settings();
  limited.checkTimeLimit = std::chrono::seconds(1);
  limited.stallSeconds = 1;

  Result<std::optional<UpdateOffer>> checked = checkForUpdate(limited);
  ASSERT_FALSE(checked.ok());
  EXPECT_TRUE(checked.error().starts_with("no complete answer within 1 s (")) << checked.error();
  Result<std::monostate> installed = downloadAndInstall(limited, offer(key.signRelease(package, "9.9.9")), [](Json) {});
  ASSERT_FALSE(installed.ok());
  EXPECT_TRUE(installed.error().starts_with("the update download failed: the transfer stalled: less than 1024 bytes a second for 1 s ("))
      << installed.error();
  EXPECT_EQ(testing::outputOf(root / "bin" / "tallywise"), "0.2.3\n");
}

TEST_F(UpdaterTest, ADocumentNestedBeyondTheReadersDepthIsNoManifest) {
  const std::string deep = std::string(50'000, '[') + std::string(50'000, ']');
  server.serve("/latest.json", testing::answer(200, deep));
  Result<std::optional<UpdateOffer>> checked = checkForUpdate(settings());
  ASSERT_FALSE(checked.ok());
  EXPECT_EQ(checked.error(), kNoValidReleaseText);
}

TEST_F(UpdaterTest, APackageStatedLargerThanTheLimitIsRefusedBeforeItsBody) {
  // The server states 300 MiB and sends a byte of it.
  LoopbackServer::Answer huge = testing::answer(200, std::string(1, 'x'));
  huge.statedLength = 300ull << 20;
  server.serve("/package", huge);
  Result<std::monostate> installed = install(offer(key.signRelease(package, "9.9.9")));
  ASSERT_FALSE(installed.ok());
  EXPECT_TRUE(installed.error().starts_with("the update download failed: the answer is larger than 268435456 bytes"))
      << installed.error();
}

TEST_F(UpdaterTest, ATreeWithoutTheTarballMarkerIsLeftToThePackageManager) {
  fs::remove(root / kTarballMarker);
  server.serve("/package", testing::answer(200, package));
  const auto before = testing::snapshot(apps);
  Result<std::monostate> installed = install(offer(key.signRelease(package, "9.9.9")));
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error(), "This copy of Tallywise cannot replace itself in " + root.string() +
                                   ": update it through your package manager.");
  EXPECT_EQ(server.requests("/package"), 0);  // refused before downloading anything
  EXPECT_EQ(testing::snapshot(apps), before);
}

TEST_F(UpdaterTest, InstallsAVerifiedPackageInPlaceOfTheTree) {
  for (const bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy signature" : "prehashed signature");
    fs::remove_all(apps);
    testing::makeInstallTree(apps, "0.2.3");
    server.serve("/package", testing::answer(200, package));
    std::vector<Json> events;
    Result<std::monostate> installed = install(offer(key.signRelease(package, "9.9.9", legacy)), &events);
    ASSERT_TRUE(installed.ok()) << installed.error();
    EXPECT_EQ(testing::outputOf(root / "bin" / "tallywise"), "9.9.9\n");
    // Nothing beside it but the tree itself and its lock file.
    EXPECT_EQ(testing::snapshot(apps).size(), testing::snapshot(root).size() + 2);
    EXPECT_EQ(server.lastHeader("/package", "Accept"), "application/octet-stream");

    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front(), (Json{{"event", "Started"}, {"data", {{"contentLength", package.size()}}}}));
    EXPECT_EQ(events.back(), (Json{{"event", "Finished"}}));
    // At most one event per whole percent, however the bytes arrived.
    EXPECT_LE(events.size(), 2u + 101u);
    std::size_t received = 0;
    for (std::size_t i = 1; i + 1 < events.size(); ++i) {
      EXPECT_EQ(events[i]["event"], "Progress");
      received += events[i]["data"]["chunkLength"].get<std::size_t>();
    }
    EXPECT_EQ(received, package.size());
  }
}

TEST_F(UpdaterTest, ADownloadWithoutContentLengthStartsWithoutOne) {
  server.serve("/package", testing::answer(200, package, false));
  std::vector<Json> events;
  Result<std::monostate> installed = install(offer(key.signRelease(package, "9.9.9")), &events);
  ASSERT_TRUE(installed.ok()) << installed.error();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), (Json{{"event", "Started"}, {"data", Json::object()}}));
  EXPECT_EQ(testing::outputOf(root / "bin" / "tallywise"), "9.9.9\n");
}

TEST_F(UpdaterTest, AReleaseWrittenByTheReleaseScriptInstalls) {
  const fs::path tarball = dir.path() / "tallywise-9.9.9-linux-x86_64.tar.gz";  // made by the fixture
  const fs::path notes = dir.path() / "notes.txt";
  testing::writeFile(notes, "Faster <b>scans</b>", fs::perms::owner_read | fs::perms::owner_write);
  const std::string script = std::string(TALLYWISE_SOURCE_DIR) + "/tools/release.sh";
  const std::string command = script + " --key '" + key.secretKey().string() + "' --url " + server.url("/releases/") +
                              " --notes '" + notes.string() + "' '" + tarball.string() + "' </dev/null >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  server.serve("/latest.json", testing::answer(200, testing::readFile(dir.path() / "latest.json")));
  server.serve("/releases/tallywise-9.9.9-linux-x86_64.tar.gz", testing::answer(200, package));

  Result<std::optional<UpdateOffer>> checked = checkForUpdate(settings());
  ASSERT_TRUE(checked.ok() && checked.value()) << (checked.ok() ? "no update offered" : checked.error());
  EXPECT_EQ(checked.value()->version, "9.9.9");
  EXPECT_EQ(checked.value()->notes, "Faster <b>scans</b>");
  Result<std::monostate> installed = install(*checked.value());
  ASSERT_TRUE(installed.ok()) << installed.error();
  EXPECT_EQ(testing::outputOf(root / "bin" / "tallywise"), "9.9.9\n");
}

}  // namespace
}  // namespace tallywise
