// The install tree an update replaces: the folder of the release tarball (bin/tallywise and the
// rest), swapped for the new version's folder in one rename.
#pragma once

#include <filesystem>
#include <string_view>
#include <variant>

#include "result.h"

namespace tallywise {

// Shipped in the release tarball only (never in the .deb): a tree without it belongs to
// something else (a package manager, a folder the program was copied into) and is never
// replaced.
inline constexpr std::string_view kTarballMarker = "share/tallywise/tarball-install";

// The install root of the program at `executable`, "<root>/bin/tallywise": the folder above
// the executable's.
std::filesystem::path installRootOf(const std::filesystem::path& executable);

// Nothing when the tree at `root` may be replaced: it holds the marker and both it and the
// folder around it are writable. Otherwise the text telling the user to update the program
// the way it was installed. Any thread.
Result<std::monostate> checkReplaceable(const std::filesystem::path& root);

struct StagedTree {
  std::filesystem::path staging;  // ".<root name>.update" beside the root
  std::filesystem::path tree;     // the package's top folder inside it
};

// Unpacks `package` (a gzip-compressed tar holding one top folder with bin/tallywise and the
// marker) into a fresh staging folder beside `root`, first removing whatever an interrupted
// install left there, and flushes it to disk. On failure nothing is left behind and `root` is
// untouched. Any thread.
Result<StagedTree> unpackBeside(std::string_view package, const std::filesystem::path& root);

// Exchanges the staged tree and `root` in one rename, so that at every moment `root` is one
// whole version, old or new; then removes the staging folder with the old version in it.
// Any thread.
Result<std::monostate> swapIn(const StagedTree& staged, const std::filesystem::path& root);

}  // namespace tallywise
