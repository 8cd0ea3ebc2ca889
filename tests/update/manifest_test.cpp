#include "manifest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tallywise {
namespace {

const std::vector<std::string> kKeys = {"linux-x86_64-tar", "linux-x86_64"};

struct Case {
  const char* what;
  const char* manifest;
  // An offer's url, "" for no update, or the start of the failure text.
  std::string url = "";
  std::string failure = "";
};

TEST(Manifest, OffersOnlyNewerVersionsFromTheFirstPlatformKeyPresent) {
  const Case cases[] = {
      {"equal version", R"({"version":"0.2.3","url":"u","signature":"s"})"},
      {"lower version", R"({"version":"0.2.2","url":"u","signature":"s"})"},
      {"prerelease of the running version", R"({"version":"0.2.3-rc.1","url":"u","signature":"s"})"},
      {"newer, at the top level", R"({"version":"0.3.0","url":"top","signature":"s"})", "top"},
      {"name instead of version", R"({"name":"v0.3.0","url":"top","signature":"s"})", "top"},
      {"both keys: the tarball's first",
       R"({"version":"0.3.0","platforms":{"linux-x86_64":{"url":"plain","signature":"s"},
           "linux-x86_64-tar":{"url":"tar","signature":"s"}}})",
       "tar"},
      {"only the fallback key",
       R"({"version":"0.3.0","platforms":{"windows-x86_64":{"url":"w","signature":"s"},
           "linux-x86_64":{"url":"plain","signature":"s"}}})",
       "plain"},
      {"a valid pub_date", R"({"version":"0.3.0","pub_date":"2025-06-01T12:00:00Z","url":"top","signature":"s"})", "top"},
  };
  for (const Case& c : cases) {
    Result<std::optional<UpdateOffer>> read = readManifest(Json::parse(c.manifest), "0.2.3", kKeys);
    ASSERT_TRUE(read.ok()) << c.what << ": " << read.error();
    EXPECT_EQ(read.value() ? read.value()->url : "", c.url) << c.what;
  }
}

TEST(Manifest, RefusesUnusableDocumentsWithTheUpdaterTexts) {
  const Case cases[] = {
      {"no version", R"({"url":"u","signature":"s"})", "", "Could not fetch a valid release JSON from the remote"},
      {"not an object", R"(["0.3.0"])", "", "Could not fetch a valid release JSON from the remote"},
      {"version not semantic", R"({"version":"3"})", "", "invalid value for `version`: \"3\""},
      {"bad pub_date, even without an update", R"({"version":"0.1.0","pub_date":"yesterday"})", "",
       "invalid value for `pub_date`: \"yesterday\""},
      {"no key of this build", R"({"version":"0.3.0","platforms":{"darwin-aarch64":{"url":"u","signature":"s"}}})", "",
       "None of the fallback platforms `linux-x86_64-tar`, `linux-x86_64` were found"},
      {"no url", R"({"version":"0.3.0","platforms":{"linux-x86_64":{"signature":"s"}}})", "",
       "the `url` field was not set on the updater response"},
      {"no signature", R"({"version":"0.3.0","url":"u"})", "",
       "the `signature` field was not set on the updater response"},
  };
  for (const Case& c : cases) {
    Result<std::optional<UpdateOffer>> read = readManifest(Json::parse(c.manifest), "0.2.3", kKeys);
    ASSERT_FALSE(read.ok()) << c.what;
    EXPECT_TRUE(read.error().starts_with(c.failure)) << c.what << ": " << read.error();
  }
}

TEST(Manifest, OfferCarriesNotesDateAndTheDocument) {
  const Json manifest = Json::parse(R"({"version":"0.3.0","notes":"<b>Faster</b>","pub_date":"2025-06-01T12:00:00Z",
                                        "url":"u","signature":"s","extra":1})");
  Result<std::optional<UpdateOffer>> read = readManifest(manifest, "0.2.3", kKeys);
  ASSERT_TRUE(read.ok() && read.value());
  const UpdateOffer& offer = *read.value();
  EXPECT_EQ(offer.version, "0.3.0");
  EXPECT_EQ(offer.notes, "<b>Faster</b>");
  EXPECT_EQ(offer.date, "2025-06-01T12:00:00Z");
  EXPECT_EQ(offer.signature, "s");
  EXPECT_EQ(offer.manifest, manifest);
}

}  // namespace
}  // namespace tallywise
