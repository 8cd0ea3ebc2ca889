#include "projects_root.h"

#include <cstdlib>

namespace tallywise {

std::string projectsRoot() {
  if (const char* config = std::getenv("CLAUDE_CONFIG_DIR"); config != nullptr && *config != '\0') {
    return std::string(config) + kPathSeparator + "projects";
  }
  std::string root = profileFolder();
  for (const char* part : {".claude", "projects"}) {
    root += kPathSeparator;
    root += part;
  }
  return root;
}

std::string displayedProjectsRoot() {
  const std::string root = projectsRoot();
  const std::string home = profileFolder();
  const bool underHome = home != "." && home.size() > 1 && root.starts_with(home) &&
                         (root.size() == home.size() || root[home.size()] == kPathSeparator);
  if (!underHome) return root;
  std::string shown = "~";  // appended: GCC 12 misreads "~" + string as overlapping
  return shown += root.substr(home.size());
}

}  // namespace tallywise
