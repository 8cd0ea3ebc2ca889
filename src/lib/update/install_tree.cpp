#include "install_tree.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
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

constexpr std::size_t kReadBlock = 1 << 16;

// Writes every entry of the package in `packageFd` (read from its start) below `into`, the
// entries' own paths kept beneath it.
Result<std::monostate> extract(int packageFd, const fs::path& into) {
  ArchivePtr reader(archive_read_new());
  ArchivePtr writer(archive_write_disk_new());
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_tar(reader.get());
  archive_write_disk_set_options(writer.get(), kExtractFlags);
  if (lseek(packageFd, 0, SEEK_SET) != 0 || archive_read_open_fd(reader.get(), packageFd, kReadBlock) != ARCHIVE_OK) {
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

// The package's one top folder below `unpacked`, when it holds a whole install tree.
Result<fs::path> topFolder(const fs::path& unpacked) {
  std::error_code error;
  fs::path top;
  int count = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(unpacked, error)) {
    top = entry.path();
    ++count;
  }
  if (error || count != 1 || !fs::is_directory(fs::symlink_status(top, error))) {
    return Failure{"the package does not hold exactly one top folder"};
  }
  struct stat program {};
  if (!regularFile(top / kExecutable) || stat((top / kExecutable).c_str(), &program) != 0 ||
      (program.st_mode & S_IXUSR) == 0 || !regularFile(top / kTarballMarker) || !regularFile(top / kVersionRecord)) {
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

// ".<root name>.update": what every file of the updater beside `root` is named from; hidden, and
// named for the tree it updates.
std::string updateName(const fs::path& root) {
  std::string name = ".";  // appended piece by piece: GCC 12 misreads "." + string as overlapping
  name += root.filename().string();
  return name += ".update";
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

Result<InstallLock> InstallLock::take(const fs::path& root) {
  const fs::path file = root.parent_path() / (updateName(root) + ".lock");
  const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return Failure{"the update cannot lock " + root.string() + ": " + std::strerror(errno)};
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int reason = errno;
    close(fd);
    if (reason == EWOULDBLOCK) return Failure{"another update of " + root.string() + " is being installed"};
    return Failure{"the update cannot lock " + root.string() + ": " + std::strerror(reason)};
  }
  return InstallLock(fd);
}

InstallLock::~InstallLock() {
  if (fd_ >= 0) close(fd_);  // closing releases the lock
}

void removeTree(const fs::path& path) {
  std::error_code error;
  const fs::file_status top = fs::symlink_status(path, error);
  if (fs::is_directory(top)) {
    // Each folder is made writable (and readable) before the walk goes into it.
    chmod(path.c_str(), static_cast<mode_t>(top.permissions() | fs::perms::owner_all));
    for (auto it = fs::recursive_directory_iterator(path, fs::directory_options::skip_permission_denied, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
      const fs::file_status status = it->symlink_status(error);
      if (fs::is_directory(status)) chmod(it->path().c_str(), static_cast<mode_t>(status.permissions() | fs::perms::owner_all));
    }
  }
  fs::remove_all(path, error);
}

Result<StagingFolder> StagingFolder::make(const fs::path& root) {
  const fs::path parent = root.parent_path();
  const std::string prefix = updateName(root);
  // What earlier installs left: a staging folder, an old version swapped out.
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(parent, error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(prefix) && !name.ends_with(".lock")) removeTree(entry.path());
  }
  std::string pattern = (parent / (prefix + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) {
    return Failure{"the update cannot be unpacked beside " + root.string() + ": " + std::strerror(errno)};
  }
  return StagingFolder(fs::path(pattern));
}

StagingFolder::~StagingFolder() {
  if (!path_.empty()) removeTree(path_);
}

Result<fs::path> unpackPackage(int packageFd, const fs::path& staging) {
  const fs::path unpacked = staging / "unpacked";
  if (mkdir(unpacked.c_str(), 0700) != 0) return Failure{"the update package cannot be unpacked: " + std::string(std::strerror(errno))};
  Result<std::monostate> extracted = extract(packageFd, unpacked);
  Result<fs::path> top = extracted.ok() ? topFolder(unpacked) : Result<fs::path>(Failure{extracted.error()});
  if (!top.ok()) return Failure{"the update package cannot be unpacked: " + top.error()};
  flushFileSystem(unpacked);
  return top;
}

std::string recordedVersion(const fs::path& top) {
  std::ifstream file(top / kVersionRecord);
  std::string version;
  std::getline(file, version);
  return version;
}

Result<std::monostate> swapIn(const fs::path& top, const fs::path& root) {
  if (renameat2(AT_FDCWD, top.c_str(), AT_FDCWD, root.c_str(), RENAME_EXCHANGE) != 0) {
    return Failure{"the new version cannot be swapped into " + root.string() + ": " + std::strerror(errno)};
  }
  return std::monostate();
}

}  // namespace tallywise
