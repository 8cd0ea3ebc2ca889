#include "transcript_name.h"

#include "projects_root.h"

namespace tallywise {

bool liesUnder(std::string_view path, std::string_view root) {
  if (!path.starts_with(root)) return false;
  if (path.size() == root.size() || root.ends_with(kPathSeparator)) return true;
  return path[root.size()] == kPathSeparator;
}

bool namedBelow(std::string_view path, std::string_view root) {
  while (root.size() > 1 && isPathSeparator(root.back())) root.remove_suffix(1);
  if (!path.starts_with(root)) return false;
  std::string_view rest = path.substr(root.size());
  if (rest.empty()) return true;
  if (!isPathSeparator(rest.front()) && !(root.size() == 1 && isPathSeparator(root.front()))) return false;
  while (!rest.empty()) {
    if (isPathSeparator(rest.front())) rest.remove_prefix(1);
    std::size_t end = 0;
    while (end < rest.size() && !isPathSeparator(rest[end])) ++end;
    const std::string_view part = rest.substr(0, end);
    if (part.empty() || part == "." || part == "..") return false;
    rest.remove_prefix(part.size());
  }
  return true;
}

}  // namespace tallywise
