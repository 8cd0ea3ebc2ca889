// What a release package's signature vouches for beside its bytes: its trusted comment names the
// product and the version, "tallywise <version> <platform key>" as tools/release.sh signs it.
// Binding the version to the signature keeps whoever controls the manifest, but not the key,
// from offering an older signed release under a newer version number.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "result.h"

namespace tallywise {

// Nothing when `trustedComment` names this product and the `offered` version (and, when it
// names a platform key, one of `platformKeys`), and `offered` is newer than `running`;
// otherwise why the package is refused.
Result<std::monostate> checkSignedRelease(std::string_view trustedComment, std::string_view offered,
                                          std::string_view running, std::span<const std::string> platformKeys);

}  // namespace tallywise
