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
constexpr std::string_view kSubagentsFolder = "subagents";
constexpr std::string_view kLegacySubagentPrefix = "agent-";

// The index of the first folder (any component but the last) named "subagents", or parts.size().
std::size_t subagentsFolder(const std::vector<std::string_view>& parts) {
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (parts[i] == kSubagentsFolder) return i;
  }
  return parts.size();
}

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
  return subagentsFolder(parts) != parts.size();
}

std::optional<std::string> subagentParent(std::string_view path,
                                          const std::optional<std::string>& lineSessionId) {
  const auto parts = components(path);
  const std::size_t folder = subagentsFolder(parts);
  if (folder != parts.size()) {
    if (folder == 0 || parts[folder - 1].empty()) return std::nullopt;
    return std::string(parts[folder - 1]);
  }
  const std::string_view name = parts.back();
  if (!name.starts_with(kLegacySubagentPrefix) || !lineSessionId || lineSessionId->empty() ||
      *lineSessionId == withoutExtension(name)) {
    return std::nullopt;
  }
  return lineSessionId;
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
  const std::size_t folder = subagentsFolder(parts);
  if (folder != parts.size()) return folder >= 2 ? std::string(parts[folder - 2]) : std::string();
  return parts.size() >= 2 ? std::string(parts[parts.size() - 2]) : std::string();
}

std::string sessionIdFromPath(std::string_view path) {
  return std::string(withoutExtension(components(path).back()));
}

}  // namespace tallywise
