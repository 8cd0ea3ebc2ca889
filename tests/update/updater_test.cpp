// The updater against a loopback server, with keys and packages made here: the check's
// answers, and that every refused package leaves the install tree byte for byte as it was.
#include "updater.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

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
  const std::string signature = key.sign(package);
  const std::string signatureFile = testing::readFile(dir.path() / "key" / "message.minisig");
  std::string editedComment = signatureFile;
  editedComment.replace(editedComment.find("trusted comment: release"), 24, "trusted comment: released");
  const std::string withoutProgram = testing::makePackage(dir.path(), "9.9.8", false);
  const std::string notAnArchive = "MZ this is no tarball";

  struct Case {
    const char* what;
    std::string served;
    std::string signature;
    std::string failure;
    unsigned status = 200;
  };
  const Case cases[] = {
      {"signed by another key", package, other.sign(package),
       "The signature was created with a different key than the one provided"},
      {"a tampered byte", tampered, signature, "The signature verification failed"},
      {"a truncated signature", package, testing::base64(signatureFile.substr(0, signatureFile.size() / 2)),
       "Invalid encoding in minisign data"},
      {"a signature that is no base64", package, "not base64!", "Invalid encoding in minisign data"},
      {"an edited trusted comment", package, testing::base64(editedComment), "The signature verification failed"},
      {"no program in the package", withoutProgram, key.sign(withoutProgram),
       "the update package cannot be unpacked: the package holds no install tree with bin/tallywise"},
      {"no archive at all", notAnArchive, key.sign(notAnArchive), "the update package cannot be unpacked: "},
      {"a download that fails", package, signature, "the update download answered HTTP 404", 404},
  };
  const auto before = testing::snapshot(apps);
  for (const Case& c : cases) {
    server.serve("/package", testing::answer(c.status, c.served));
    Result<std::monostate> installed = install(offer(c.signature));
    ASSERT_FALSE(installed.ok()) << c.what;
    EXPECT_TRUE(installed.error().starts_with(c.failure)) << c.what << ": " << installed.error();
    EXPECT_EQ(testing::snapshot(apps), before) << c.what;
  }
}

TEST_F(UpdaterTest, ATreeWithoutTheTarballMarkerIsLeftToThePackageManager) {
  fs::remove(root / kTarballMarker);
  server.serve("/package", testing::answer(200, package));
  const auto before = testing::snapshot(apps);
  Result<std::monostate> installed = install(offer(key.sign(package)));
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
    Result<std::monostate> installed = install(offer(key.sign(package, legacy)), &events);
    ASSERT_TRUE(installed.ok()) << installed.error();
    EXPECT_EQ(testing::outputOf(root / "bin" / "tallywise"), "9.9.9\n");
    EXPECT_EQ(testing::snapshot(apps).size(), testing::snapshot(root).size() + 1);  // no leftovers beside it
    EXPECT_EQ(server.lastHeader("/package", "Accept"), "application/octet-stream");

    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front(), (Json{{"event", "Started"}, {"data", {{"contentLength", package.size()}}}}));
    EXPECT_EQ(events.back(), (Json{{"event", "Finished"}}));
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
  Result<std::monostate> installed = install(offer(key.sign(package)), &events);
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
