#include "transcript_name.h"

#include "projects_root.h"

namespace tallywise {

std::optional<std::string_view> transcriptStem(std::string_view fileName) {
  const std::size_t dot = fileName.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  if (fileName.substr(dot + 1) != "jsonl") return std::nullopt;
  return fileName.substr(0, dot);
}

bool liesUnder(std::string_view path, std::string_view root) {
  if (!path.starts_with(root)) return false;
  if (path.size() == root.size() || root.ends_with(kPathSeparator)) return true;
  return path[root.size()] == kPathSeparator;
}

}  // namespace tallywise
