#include "live_path.h"

#include <vector>

namespace tallywise {

namespace {

std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/' || path[i] == '\\') {
      parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

}  // namespace

bool isSubagentPath(std::string_view path) {
  const auto parts = components(path);
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (parts[i] == "subagents") return true;
  }
  return false;
}

std::string projectFromPath(std::string_view path) {
  std::vector<std::string_view> parts;
  for (std::string_view part : components(path)) {
    if (!part.empty()) parts.push_back(part);
  }
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (parts[i] == ".claude" && parts[i + 1] == "projects") {
      if (i + 3 < parts.size()) return std::string(parts[i + 2]);
      break;
    }
  }
  return parts.size() >= 2 ? std::string(parts[parts.size() - 2]) : std::string();
}

std::string sessionIdFromPath(std::string_view path) {
  std::string_view name = components(path).back();
  constexpr std::string_view kExtension = ".jsonl";
  if (name.ends_with(kExtension)) name.remove_suffix(kExtension.size());
  return std::string(name);
}

}  // namespace tallywise
