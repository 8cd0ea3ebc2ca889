#include "projects_root.h"

namespace tallywise {

std::string projectsRoot() {
  std::string root = profileFolder();
  for (const char* part : {".claude", "projects"}) {
    root += kPathSeparator;
    root += part;
  }
  return root;
}

}  // namespace tallywise
