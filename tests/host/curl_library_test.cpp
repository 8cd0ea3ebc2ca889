// Loading libcurl at the first request: what a missing or too old library is reported as.
#include "curl_library.h"

#include <gtest/gtest.h>

namespace tallywise {
namespace {

TEST(CurlLibrary, NamesWhatIsMissingWhenTheLibraryCannotServe) {
  const struct {
    const char* soname;
    const char* error;  // empty: loads
  } cases[] = {
      {"libcurl.so.4", ""},
      {"libtallywise-absent.so.0", "the HTTP client cannot start: libtallywise-absent.so.0: cannot open shared object file"},
      // Any library without libcurl's entry points stands for one older than 7.85.
      {"libz.so.1",
       "the HTTP client cannot start: libz.so.1 lacks curl_url, curl_url_set, curl_url_cleanup, curl_url_strerror,"},
  };
  for (const auto& c : cases) {
    const Result<CurlLibrary> loaded = loadCurlLibrary(c.soname);
    if (c.error[0] == '\0') {
      EXPECT_TRUE(loaded.ok()) << loaded.error();
      continue;
    }
    ASSERT_FALSE(loaded.ok()) << c.soname;
    EXPECT_EQ(loaded.error().rfind(c.error, 0), 0U) << loaded.error();
  }
  const Result<CurlLibrary> old = loadCurlLibrary("libz.so.1");
  EXPECT_NE(old.error().find("(libcurl 7.85 or later is needed)"), std::string::npos) << old.error();
}

}  // namespace
}  // namespace tallywise
