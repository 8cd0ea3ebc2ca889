// The path guard of `read_from`.
#pragma once

#include <string>

#include "result.h"

namespace tallywise {

// The canonical form of `path` (every link and "."/".." resolved) when it lies under the
// canonical `root` or is the root itself, compared component by component. Failures, as the
// page receives them:
//   "projects root not found: " + the OS error description  (root cannot be canonicalised)
//   "path not found: " + the OS error description           (path cannot be canonicalised)
//   "path is outside the Claude projects directory"
// Any thread.
Result<std::string> resolveTranscriptPath(const std::string& root, const std::string& path);

}  // namespace tallywise
