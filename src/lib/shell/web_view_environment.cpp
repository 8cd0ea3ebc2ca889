#include "web_view_environment.h"

#include <glib.h>

#include <array>
#include <utility>

namespace tallywise {
namespace {

constexpr std::array<std::pair<const char*, const char*>, 3> kWebViewVariables = {{
    // GTK's GL probe at display start.
    {"GDK_GL", "disable"},
    // WebKit's DMA-BUF renderer, which shares GPU buffers between the web process and the
    // window.
    {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
    // Without a render node named, WebKit initialised EGL in this process to find one for the
    // web process (about 50 MB resident, and the web process's start waited on it). Only the
    // DMA-BUF renderer allocates there; a node that names no device leaves it unused.
    {"WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/null"},
}};

std::vector<std::string>& setVariables() {
  static std::vector<std::string> names;
  return names;
}

}  // namespace

void setWebViewEnvironment() {
  for (const auto& [name, value] : kWebViewVariables) {
    if (g_getenv(name) != nullptr) continue;
    g_setenv(name, value, TRUE);
    setVariables().emplace_back(name);
  }
}

const std::vector<std::string>& webViewVariables() { return setVariables(); }

}  // namespace tallywise
