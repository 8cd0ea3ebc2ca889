// The install tree an update replaces: the folder of the release tarball (bin/tallywise and the
// rest), swapped for the new version's folder in one rename.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "result.h"

namespace tallywise {

// Shipped in the release tarball only (never in the .deb): a tree without it belongs to
// something else (a package manager, a folder the program was copied into) and is never
// replaced.
inline constexpr std::string_view kTarballMarker = "share/tallywise/tarball-install";

// The tarball's version, one line: the tree a package unpacks into says which version it is.
inline constexpr std::string_view kVersionRecord = "share/tallywise/version";

// The install root of the program at `executable`, "<root>/bin/tallywise": the folder above
// the executable's.
std::filesystem::path installRootOf(const std::filesystem::path& executable);

// Nothing when the tree at `root` may be replaced: it holds the marker and both it and the
// folder around it are writable. Otherwise the text telling the user to update the program
// the way it was installed. Any thread.
Result<std::monostate> checkReplaceable(const std::filesystem::path& root);

// The right to install into one tree: an exclusive lock (flock) on ".<root name>.update.lock"
// beside it, held until the object goes, so that two installers (two instances, or the app and
// its restarted self) never work on one tree at once.
class InstallLock {
 public:
  // Takes the lock without waiting; fails with "another update of <root> is being installed"
  // when someone holds it, or with why the lock file cannot be opened.
  static Result<InstallLock> take(const std::filesystem::path& root);
  InstallLock(InstallLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  InstallLock& operator=(InstallLock&&) = delete;
  ~InstallLock();

 private:
  explicit InstallLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// A fresh staging folder ".<root name>.update-XXXXXX" beside `root`, where one install
// downloads and unpacks; removed with the object, whatever the installer left in it (read-only
// folders included). Make it only while holding the InstallLock: it first removes what earlier
// installs left beside `root`, which no running install can still be using.
class StagingFolder {
 public:
  static Result<StagingFolder> make(const std::filesystem::path& root);
  StagingFolder(StagingFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  StagingFolder& operator=(StagingFolder&&) = delete;
  ~StagingFolder();
  const std::filesystem::path& path() const { return path_; }

 private:
  explicit StagingFolder(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

// Removes `path` and everything below it, first giving the owner write permission on every
// folder below it (without following links), so that a read-only folder of an old version never
// keeps its tree in place. Best effort: what cannot be removed stays. Any thread.
void removeTree(const std::filesystem::path& path);

// Unpacks the package in the open file `packageFd` (a gzip-compressed tar holding one top
// folder with bin/tallywise, the marker and the version record) into the folder "unpacked" of
// `staging`, flushes it to disk, and yields that top folder. Any thread.
Result<std::filesystem::path> unpackPackage(int packageFd, const std::filesystem::path& staging);

// The version the tree at `top` records (kVersionRecord, without its line end), or nothing.
std::string recordedVersion(const std::filesystem::path& top);

// Exchanges the tree at `top` and `root` in one rename, so that at every moment `root` is one
// whole version, old or new; the old version is left where `top` was. Any thread.
Result<std::monostate> swapIn(const std::filesystem::path& top, const std::filesystem::path& root);

}  // namespace tallywise
