// What the updater is configured with.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace tallywise {

struct UpdateSettings {
  std::string endpoint;   // the release manifest's address
  std::string publicKey;  // base64 of the minisign public-key file packages are signed with
  bool plainHttpAllowed = false;     // http:// besides https:// (developer tools only)
  std::filesystem::path installRoot; // the install tree an update replaces; empty: none
  // A server that trickles must not keep the updater pending: a check fails once it has run
  // this long, a download once it has moved less than stallBytesPerSecond a second for
  // stallSeconds.
  std::chrono::seconds checkTimeLimit{30};
  long stallBytesPerSecond = 1024;
  long stallSeconds = 30;
};

// The settings fixed when the app was built, with the install tree of the app at `executable`.
UpdateSettings builtInUpdateSettings(const std::filesystem::path& executable);

// This build's keys in a manifest's `platforms`, the first present winning: the tarball's, then
// the plain platform's.
std::vector<std::string> platformKeys();

}  // namespace tallywise
