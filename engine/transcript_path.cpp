#include "transcript_path.h"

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

constexpr std::string_view kExtension = ".jsonl";

std::string_view withoutExtension(std::string_view name) {
  if (name.ends_with(kExtension)) name.remove_suffix(kExtension.size());
  return name;
}

}  // namespace

std::optional<std::string_view> transcriptStem(std::string_view fileName) {
  // Something must come before the dot for it to start an extension.
  if (!fileName.ends_with(kExtension) || fileName.size() == kExtension.size()) return std::nullopt;
  return withoutExtension(fileName);
}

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
  return std::string(withoutExtension(components(path).back()));
}

}  // namespace tallywise
