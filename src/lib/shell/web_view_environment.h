// The environment variables the app sets for its own WebKit, which the programs it starts for
// the user must not inherit.
#pragma once

#include <string>
#include <vector>

namespace tallywise {

// Sets each of the web view's variables the user has not set. The page draws with the CPU, so
// they keep this process from loading and probing the system's GL driver (with llvmpipe, all of
// LLVM) for GTK's and WebKit's GPU paths. Before any thread starts: setenv races getenv.
void setWebViewEnvironment();

// The variables setWebViewEnvironment set; a value the user set is never among them. A program
// started for the user must not inherit them: a browser would draw without its GPU.
[[nodiscard]] const std::vector<std::string>& webViewVariables();

}  // namespace tallywise
