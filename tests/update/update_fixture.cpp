#include "update_fixture.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "install_tree.h"

namespace tallywise::testing {
namespace fs = std::filesystem;

namespace {

void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

std::string quote(const fs::path& path) {
  std::string quoted = "'";
  quoted += path.string();
  return quoted += "'";
}

}  // namespace

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "tallywise-update-XXXXXX").string();
  path_ = mkdtemp(pattern.data());
}

TempDir::~TempDir() {
  std::error_code error;
  fs::remove_all(path_, error);
}

std::string base64(std::string_view bytes) {
  std::string text(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.pop_back();  // the terminating NUL
  return text;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void writeFile(const fs::path& path, std::string_view bytes, fs::perms perms) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
  fs::permissions(path, perms);
}

SigningKey::SigningKey(const fs::path& folder) : folder_(folder) {
  fs::create_directories(folder);
  run("minisign -G -W -p " + quote(folder / "key.pub") + " -s " + quote(folder / "key.sec") + " >/dev/null");
  publicKey_ = base64(readFile(folder / "key.pub"));
}

std::string SigningKey::sign(std::string_view bytes, bool legacy, std::string_view trustedComment) const {
  const fs::path message = folder_ / "message";
  writeFile(message, bytes, fs::perms::owner_read | fs::perms::owner_write);
  run("minisign -S " + std::string(legacy ? "-l " : "") + "-s " + quote(secretKey()) + " -m " + quote(message) +
      " -x " + quote(folder_ / "message.minisig") + " -t '" + std::string(trustedComment) + "' </dev/null >/dev/null");
  return base64(readFile(folder_ / "message.minisig"));
}

std::string SigningKey::signRelease(std::string_view bytes, std::string_view version, bool legacy) const {
  return sign(bytes, legacy, "tallywise " + std::string(version) + " linux-x86_64-tar");
}

std::string programPrinting(std::string_view version) { return "#!/bin/sh\necho " + std::string(version) + "\n"; }

namespace {

void fillTree(const fs::path& root, std::string_view version, bool withProgram, std::string_view recorded) {
  constexpr fs::perms kExecutable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec;
  constexpr fs::perms kReadable = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                  fs::perms::others_read;
  if (withProgram) writeFile(root / "bin" / "tallywise", programPrinting(version), kExecutable);
  writeFile(root / kTarballMarker, "tarball\n", kReadable);
  writeFile(root / kVersionRecord, std::string(recorded.empty() ? version : recorded) + "\n", kReadable);
  writeFile(root / "share" / "doc" / "NOTES", "version " + std::string(version) + "\n", kReadable);
}

std::string treeName(std::string_view version) { return "tallywise-" + std::string(version) + "-linux-x86_64"; }

}  // namespace

std::string makePackage(const fs::path& scratch, std::string_view version, bool withProgram, std::string_view recorded) {
  const fs::path source = scratch / ("package-" + std::string(version));
  fs::remove_all(source);
  fillTree(source / treeName(version), version, withProgram, recorded);
  const fs::path tarball = scratch / (treeName(version) + ".tar.gz");
  run("tar -czf " + quote(tarball) + " -C " + quote(source) + " " + treeName(version));
  return readFile(tarball);
}

fs::path makeInstallTree(const fs::path& parent, std::string_view version) {
  const fs::path root = parent / treeName(version);
  fillTree(root, version, true, "");
  return root;
}

std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    const fs::file_status status = entry.symlink_status();
    std::string description = std::to_string(static_cast<int>(status.permissions())) + " ";
    if (fs::is_symlink(status)) {
      description += "link " + fs::read_symlink(entry.path()).string();
    } else if (fs::is_directory(status)) {
      description += "folder";
    } else {
      description += "file " + readFile(entry.path());
    }
    entries[fs::relative(entry.path(), folder).string()] = description;
  }
  return entries;
}

std::string outputOf(const fs::path& program) {
  FILE* pipe = popen(quote(program).c_str(), "r");
  if (pipe == nullptr) return "";
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  pclose(pipe);
  return output;
}

}  // namespace tallywise::testing
