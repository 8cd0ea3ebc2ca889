// Semantic versions (semver.org 2.0.0) and their precedence.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallywise {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> prerelease;  // the dot-separated identifiers after "-"
};

// "MAJOR.MINOR.PATCH[-prerelease][+build]", with an optional leading "v" as release tags often
// carry it; nothing for any other text (leading zeros, empty identifiers, numbers past 2^64).
// The build metadata is checked and dropped: it plays no part in precedence.
std::optional<SemVer> parseSemVer(std::string_view text);

// Precedence: the three numbers in order; then a version without prerelease identifiers ranks
// above one with them; then the identifiers left to right (numbers numerically, below any
// alphanumeric one, which compare in ASCII order), a shorter list first when all else is equal.
std::strong_ordering operator<=>(const SemVer& a, const SemVer& b);
bool operator==(const SemVer& a, const SemVer& b);

}  // namespace tallywise
