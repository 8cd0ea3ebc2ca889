#include "signed_release.h"

#include <algorithm>
#include <vector>

#include "semver.h"

namespace tallywise {

namespace {

constexpr std::string_view kProduct = "tallywise";

std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    if (space != 0) out.push_back(text.substr(0, space));
    if (space == std::string_view::npos) break;
    text.remove_prefix(space + 1);
  }
  return out;
}

}  // namespace

Result<std::monostate> checkSignedRelease(std::string_view trustedComment, std::string_view offered,
                                          std::string_view running, std::span<const std::string> platformKeys) {
  const std::vector<std::string_view> named = words(trustedComment);
  const bool platformFits =
      named.size() == 2 || (named.size() == 3 && std::find(platformKeys.begin(), platformKeys.end(), named[2]) != platformKeys.end());
  if (named.size() < 2 || named[0] != kProduct || named[1] != offered || !platformFits) {
    return Failure{"the update package is signed as \"" + std::string(trustedComment) + "\", not as " +
                   std::string(kProduct) + " " + std::string(offered) + " for this system"};
  }
  const std::optional<SemVer> signedVersion = parseSemVer(offered);
  const std::optional<SemVer> runningVersion = parseSemVer(running);
  if (!signedVersion || (runningVersion && !(*signedVersion > *runningVersion))) {
    return Failure{"the update package is version " + std::string(offered) + ", which is not newer than the running " +
                   std::string(running)};
  }
  return std::monostate();
}

}  // namespace tallywise
