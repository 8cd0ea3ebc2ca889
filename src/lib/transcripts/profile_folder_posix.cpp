#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "projects_root.h"

namespace tallywise {

std::string profileFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;

  long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && *found->pw_dir != '\0') {
    return found->pw_dir;
  }
  return ".";
}

}  // namespace tallywise
