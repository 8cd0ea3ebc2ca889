#include "web_view_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace tallywise {
namespace {

TEST(WebViewEnvironment, SetsWhatTheUserLeftUnsetAndNamesOnlyThat) {
  setenv("GDK_GL", "gles", 1);  // the user's own choice
  unsetenv("WEBKIT_DISABLE_DMABUF_RENDERER");
  unsetenv("WEBKIT_WEB_RENDER_DEVICE_FILE");

  setWebViewEnvironment();

  EXPECT_STREQ(std::getenv("GDK_GL"), "gles");
  EXPECT_STREQ(std::getenv("WEBKIT_DISABLE_DMABUF_RENDERER"), "1");
  // Set, and naming no render node, so WebKit neither looks for one nor allocates on it.
  const char* device = std::getenv("WEBKIT_WEB_RENDER_DEVICE_FILE");
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(std::string(device).rfind("/dev/dri/", 0), std::string::npos);
  EXPECT_EQ(webViewVariables(), (std::vector<std::string>{"WEBKIT_DISABLE_DMABUF_RENDERER", "WEBKIT_WEB_RENDER_DEVICE_FILE"}));
}

}  // namespace
}  // namespace tallywise
