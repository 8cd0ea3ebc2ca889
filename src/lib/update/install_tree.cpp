#include "install_tree.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>

namespace tallywise {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kExecutable = "bin/tallywise";

// Entries are written below the staging folder by absolute paths this code makes, so libarchive's
// own refusal of absolute paths cannot apply; extract() refuses the package's absolute ones.
constexpr int kExtractFlags =
    ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS;

bool writable(const fs::path& path) { return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0; }

bool regularFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(fs::symlink_status(path, error));
}

struct ArchiveCloser {
  void operator()(archive* handle) const { archive_free(handle); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveCloser>;

std::string archiveError(archive* handle) {
  const char* text = archive_error_string(handle);
  return text != nullptr ? text : "unknown error";
}

// Writes every entry of `package` below `into`, the entries' own paths kept beneath it.
Result<std::monostate> extract(std::string_view package, const fs::path& into) {
  ArchivePtr reader(archive_read_new());
  ArchivePtr writer(archive_write_disk_new());
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_tar(reader.get());
  archive_write_disk_set_options(writer.get(), kExtractFlags);
  if (archive_read_open_memory(reader.get(), package.data(), package.size()) != ARCHIVE_OK) {
    return Failure{archiveError(reader.get())};
  }
  for (;;) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF) return std::monostate();
    if (status != ARCHIVE_OK) return Failure{archiveError(reader.get())};
    const char* named = archive_entry_pathname(entry);
    if (named == nullptr) return Failure{"an entry without a path"};
    const std::string path = named;
    const mode_t type = archive_entry_filetype(entry);
    if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK) return Failure{"an entry of an unexpected kind: " + path};
    const char* link = archive_entry_hardlink(entry);
    if (path.starts_with('/') || (link != nullptr && link[0] == '/')) return Failure{"an absolute path: " + path};
    archive_entry_set_pathname(entry, (into / path).c_str());
    if (link != nullptr) archive_entry_set_hardlink(entry, (into / link).c_str());
    if (archive_write_header(writer.get(), entry) != ARCHIVE_OK) return Failure{archiveError(writer.get())};
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    int read;
    while ((read = archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK) {
      if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK) {
        return Failure{archiveError(writer.get())};
      }
    }
    if (read != ARCHIVE_EOF) return Failure{archiveError(reader.get())};
    if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK) return Failure{archiveError(writer.get())};
  }
}

// The package's one top folder below `staging`, when it holds a whole install tree.
Result<fs::path> topFolder(const fs::path& staging) {
  std::error_code error;
  fs::path top;
  int count = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(staging, error)) {
    top = entry.path();
    ++count;
  }
  if (error || count != 1 || !fs::is_directory(fs::symlink_status(top, error))) {
    return Failure{"the package does not hold exactly one top folder"};
  }
  struct stat program {};
  if (!regularFile(top / kExecutable) || stat((top / kExecutable).c_str(), &program) != 0 ||
      (program.st_mode & S_IXUSR) == 0 || !regularFile(top / kTarballMarker)) {
    return Failure{"the package holds no install tree with " + std::string(kExecutable)};
  }
  return top;
}

// Flushes the unpacked files, so that a power cut after the swap cannot leave a new version
// whose files never reached the disk.
void flushFileSystem(const fs::path& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  syncfs(fd);
  close(fd);
}

}  // namespace

fs::path installRootOf(const fs::path& executable) { return executable.parent_path().parent_path(); }

Result<std::monostate> checkReplaceable(const fs::path& root) {
  if (!regularFile(root / kTarballMarker) || !writable(root) || !writable(root.parent_path())) {
    return Failure{"This copy of Tallywise cannot replace itself in " + root.string() +
                   ": update it through your package manager."};
  }
  return std::monostate();
}

Result<StagedTree> unpackBeside(std::string_view package, const fs::path& root) {
  std::string stagingName = ".";  // hidden, and named for the tree it updates
  stagingName += root.filename().string();
  stagingName += ".update";
  const fs::path staging = root.parent_path() / stagingName;
  std::error_code error;
  fs::remove_all(staging, error);
  if (error || mkdir(staging.c_str(), 0700) != 0) {
    return Failure{"the update cannot be unpacked beside " + root.string() + ": " +
                   (error ? error.message() : std::strerror(errno))};
  }
  Result<std::monostate> extracted = extract(package, staging);
  Result<fs::path> top = extracted.ok() ? topFolder(staging) : Result<fs::path>(Failure{extracted.error()});
  if (!top.ok()) {
    fs::remove_all(staging, error);
    return Failure{"the update package cannot be unpacked: " + top.error()};
  }
  flushFileSystem(staging);
  return StagedTree{staging, std::move(top).value()};
}

Result<std::monostate> swapIn(const StagedTree& staged, const fs::path& root) {
  std::error_code error;
  if (renameat2(AT_FDCWD, staged.tree.c_str(), AT_FDCWD, root.c_str(), RENAME_EXCHANGE) != 0) {
    const std::string reason = std::strerror(errno);
    fs::remove_all(staged.staging, error);
    return Failure{"the new version cannot be swapped into " + root.string() + ": " + reason};
  }
  // The old version, now in the staging folder, is no longer needed; should removing it fail,
  // the next update clears it away.
  fs::remove_all(staged.staging, error);
  return std::monostate();
}

}  // namespace tallywise
