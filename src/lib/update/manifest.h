// The release manifest the update endpoint serves, read against the running version.
//
//   {"version": "0.3.0", "notes": "…", "pub_date": "2025-06-01T12:00:00Z",
//    "platforms": {"linux-x86_64-tar": {"url": "https://…", "signature": "<base64>"}}}
//
// `name` may stand for `version`; without `platforms`, `url` and `signature` sit at the top.
// Members not named here are ignored.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "json.h"
#include "result.h"

namespace tallywise {

// The failure text for an endpoint answer that is no usable manifest.
inline constexpr std::string_view kNoValidReleaseText = "Could not fetch a valid release JSON from the remote";

struct UpdateOffer {
  std::string version;               // as the manifest writes it
  std::optional<std::string> date;   // `pub_date`, an RFC 3339 text
  std::optional<std::string> notes;  // `notes`
  std::string url;                   // the package to download
  std::string signature;             // base64 of the package's minisign signature file
  Json manifest;                     // the whole document as received
};

// Nothing when the manifest offers no version newer than `currentVersion` (semantic-version
// precedence); otherwise the offer, its package taken from the first of `platformKeys` present
// in `platforms`. Fails with the updater's texts: an unusable document, a `pub_date` that is no
// RFC 3339 date-time (even when nothing newer is offered), no platform key of this build, a
// missing `url` or `signature`.
Result<std::optional<UpdateOffer>> readManifest(const Json& manifest, std::string_view currentVersion,
                                                std::span<const std::string> platformKeys);

}  // namespace tallywise
