// Throw-away signing keys, release packages and install trees for the updater's tests. Keys
// and signatures come from Debian's minisign, as a release's do.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace tallywise::testing {

// A fresh folder below the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::string base64(std::string_view bytes);
std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, std::string_view bytes, std::filesystem::perms perms);

// A minisign key pair without a password, made by `minisign -G` in `folder`.
class SigningKey {
 public:
  explicit SigningKey(const std::filesystem::path& folder);
  // The public key as the updater takes it: base64 of the key file.
  const std::string& publicKey() const { return publicKey_; }
  std::filesystem::path secretKey() const { return folder_ / "key.sec"; }
  // Base64 of the signature file `minisign -S` writes for `bytes` (prehashed, or the legacy
  // format), with `trustedComment`.
  std::string sign(std::string_view bytes, bool legacy = false, std::string_view trustedComment = "release") const;
  // The same with the trusted comment tools/release.sh signs a release of `version` with.
  std::string signRelease(std::string_view bytes, std::string_view version, bool legacy = false) const;

 private:
  std::filesystem::path folder_;
  std::string publicKey_;
};

// The shell script the trees carry as bin/tallywise: it prints `version`.
std::string programPrinting(std::string_view version);

// A release tarball's bytes, also written to `scratch` under the name `make package` gives it:
// "tallywise-<version>-linux-x86_64/" holding bin/tallywise, the marker of a tarball install,
// the version record (`recorded`, or `version`) and a notes file; `withProgram` false leaves
// bin/tallywise out.
std::string makePackage(const std::filesystem::path& scratch, std::string_view version, bool withProgram = true,
                        std::string_view recorded = "");

// An unpacked release tree "tallywise-<version>-linux-x86_64" in `parent`; returns its root.
std::filesystem::path makeInstallTree(const std::filesystem::path& parent, std::string_view version);

// Every entry below `folder` by relative path: its kind, permissions and content (or target).
std::map<std::string, std::string> snapshot(const std::filesystem::path& folder);

// What `program` prints on stdout when run without arguments.
std::string outputOf(const std::filesystem::path& program);

}  // namespace tallywise::testing
