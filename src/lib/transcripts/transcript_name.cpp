#include "transcript_name.h"

#include "projects_root.h"

namespace tallywise {

bool liesUnder(std::string_view path, std::string_view root) {
  if (!path.starts_with(root)) return false;
  if (path.size() == root.size() || root.ends_with(kPathSeparator)) return true;
  return path[root.size()] == kPathSeparator;
}

}  // namespace tallywise
