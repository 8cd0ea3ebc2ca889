#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <thread>
#include <unordered_map>
#include <utility>

#include "os_error.h"
#include "transcript_name.h"
#include "tree_watch.h"

namespace tallywise {
namespace {

// The changes that may alter a file's contents or bring a new file: writes, closes after
// writing, creations, moves in, attribute changes. Reads and closes after reading are left
// out, so the host's own reads never echo back as changes.
constexpr std::uint32_t kFileChanges = IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO | IN_ATTRIB;
// Deletions and moves out, so that nothing is kept of what is gone.
constexpr std::uint32_t kRemovals = IN_DELETE | IN_MOVED_FROM;
constexpr std::uint32_t kWatchMask = kFileChanges | kRemovals | IN_ONLYDIR | IN_EXCL_UNLINK;
// The deepest level at which links to folders are followed: the root (0) and the project
// folders in it (1), as the transcript listing follows them.
constexpr int kLinkFollowDepth = 1;
// Large enough for hundreds of events per read; the kernel's own queue holds the rest.
constexpr std::size_t kEventBufferBytes = 64 * 1024;

struct Folder {
  std::string path;
  int depth = 0;  // 0 for the root
  dev_t device = 0;
  ino_t inode = 0;
};

// Whether `path` names the folder (device, inode).
bool names(const std::string& path, dev_t device, ino_t inode) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && status.st_dev == device && status.st_ino == inode;
}

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

bool isDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Whether the entry `name` of the open folder `dir` is a folder to descend into at `depth`.
bool isSubfolder(DIR* dir, const dirent& entry, int depth) {
  if (entry.d_type == DT_DIR) return true;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
  struct stat status {};
  const int flags = depth <= kLinkFollowDepth ? 0 : AT_SYMLINK_NOFOLLOW;
  return fstatat(dirfd(dir), entry.d_name, &status, flags) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

struct TreeWatch::Impl {
  std::string root;
  TreeWatchListener listener;
  int notifications = -1;  // the inotify descriptor
  int stop = -1;           // an eventfd: written once to end the thread
  // While the root does not exist: the watch on its nearest existing ancestor, which reports
  // the folders made in it, and that ancestor's path.
  int awaitingWd = -1;
  std::string awaiting;
  std::unordered_map<int, Folder> folders;  // by watch descriptor
  std::map<std::string, int> unwatched;     // folder path → depth, watch refused for a limit
  std::thread thread;

  ~Impl() {
    if (notifications >= 0) close(notifications);  // removes every watch with it
    if (stop >= 0) close(stop);
  }

  // Watches `path` (a folder at `depth`) and every folder below it. With `announce`, every
  // file met is handed to mayHaveChanged. Returns the errno when `path` itself cannot be
  // watched for a reason other than a system limit (it is then not walked), else 0.
  int watchTree(const std::string& path, int depth, bool announce) {
    const std::uint32_t mask = kWatchMask | (depth > kLinkFollowDepth ? IN_DONT_FOLLOW : 0);
    const int wd = inotify_add_watch(notifications, path.c_str(), mask);
    if (wd < 0) {
      const int error = errno;
      // Out of watches (fs.inotify.max_user_watches) or kernel memory: walk it anyway and
      // look it over again later.
      if (error != ENOSPC && error != ENOMEM) return error;
      unwatched.insert_or_assign(path, depth);
    } else {
      unwatched.erase(path);
      struct stat status {};
      if (stat(path.c_str(), &status) != 0) status = {};
      const auto [known, added] = folders.try_emplace(wd, Folder{path, depth, status.st_dev, status.st_ino});
      if (!added && known->second.path != path) {
        // The same folder reached under another path: a second name (a link or a loop) keeps
        // the first, but a folder whose move went unreported (lost notifications) takes its
        // new path, below it included.
        if (names(known->second.path, known->second.device, known->second.inode)) return 0;
        forget(known->second.path);
        return watchTree(path, depth, announce);
      }
    }
    const std::unique_ptr<DIR, DirCloser> dir(opendir(path.c_str()));
    if (!dir) return 0;
    while (const dirent* entry = readdir(dir.get())) {
      if (isDotOrDotDot(entry->d_name)) continue;
      const std::string child = path + '/' + entry->d_name;
      if (isSubfolder(dir.get(), *entry, depth + 1)) {
        watchTree(child, depth + 1, announce);
      } else if (announce) {
        listener.mayHaveChanged(child);
      }
    }
    return 0;
  }

  // Drops the watches of `path` and of every folder below it: a folder moved away.
  void forget(const std::string& path) {
    std::erase_if(folders, [&](const auto& entry) {
      if (!liesUnder(entry.second.path, path)) return false;
      inotify_rm_watch(notifications, entry.first);
      return true;
    });
    std::erase_if(unwatched, [&](const auto& entry) { return liesUnder(entry.first, path); });
  }

  void retryUnwatched() {
    for (const auto& [path, depth] : std::exchange(unwatched, {})) watchTree(path, depth, true);
  }

  // Watches the root, or, while it does not exist, waits for it: watches its nearest existing
  // ancestor for the next folder on the way to appear. Returns the errno when neither can be
  // watched, else 0.
  int watchOrAwaitRoot(bool announce) {
    struct stat status {};
    if (stat(root.c_str(), &status) == 0) {
      if (awaitingWd >= 0) inotify_rm_watch(notifications, std::exchange(awaitingWd, -1));
      return watchTree(root, 0, announce);
    }
    if (errno != ENOENT) return errno;
    std::string ancestor = root;
    do {
      const std::size_t slash = ancestor.find_last_of('/');
      ancestor = slash == 0 ? "/" : slash == std::string::npos ? "." : ancestor.substr(0, slash);
    } while (stat(ancestor.c_str(), &status) != 0 && ancestor != "/" && ancestor != ".");
    const int wd = inotify_add_watch(notifications, ancestor.c_str(), IN_CREATE | IN_MOVED_TO | IN_ONLYDIR);
    if (wd < 0) return errno;
    if (awaitingWd >= 0 && awaitingWd != wd) inotify_rm_watch(notifications, awaitingWd);
    awaitingWd = wd;
    awaiting = ancestor;
    // The folder may have appeared between the look and the watch.
    return stat(root.c_str(), &status) == 0 ? watchOrAwaitRoot(announce) : 0;
  }

  void handle(const inotify_event& event) {
    if (event.mask & IN_Q_OVERFLOW) {
      // Notifications were dropped: any file may have changed and any folder appeared.
      watchOrAwaitRoot(true);
      return;
    }
    if (event.wd == awaitingWd) {
      // A folder appeared on the way to the root: the root itself, or one more step to wait on.
      if (event.mask & IN_IGNORED) awaitingWd = -1;
      watchOrAwaitRoot(true);
      return;
    }
    const auto found = folders.find(event.wd);
    if (found == folders.end()) return;
    if (event.mask & IN_IGNORED) {
      folders.erase(found);
      return;
    }
    if (event.len == 0) return;  // about the watched folder itself
    const std::string path = found->second.path + '/' + event.name;
    const int depth = found->second.depth + 1;
    if (event.mask & IN_ISDIR) {
      if (event.mask & (IN_CREATE | IN_MOVED_TO)) {
        watchTree(path, depth, true);
      } else if (event.mask & kRemovals) {
        forget(path);
        listener.removed(path, true);
      }
      return;
    }
    if (event.mask & kRemovals) {
      listener.removed(path, false);
      return;
    }
    if (!(event.mask & kFileChanges)) return;
    struct stat status {};
    // A link to a folder, where links are followed, is a folder too.
    if ((event.mask & (IN_CREATE | IN_MOVED_TO)) && depth <= kLinkFollowDepth && stat(path.c_str(), &status) == 0 &&
        S_ISDIR(status.st_mode)) {
      watchTree(path, depth, true);
      return;
    }
    listener.changed(path);
  }

  void run() {
    alignas(inotify_event) char buffer[kEventBufferBytes];
    auto nextRetry = std::chrono::steady_clock::now() + kUnwatchedRetry;
    for (;;) {
      int timeout = -1;
      if (!unwatched.empty()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(nextRetry - std::chrono::steady_clock::now());
        timeout = static_cast<int>(std::max<std::int64_t>(0, left.count()));
      }
      pollfd waits[2] = {{notifications, POLLIN, 0}, {stop, POLLIN, 0}};
      const int ready = poll(waits, 2, timeout);
      if (ready < 0 && errno != EINTR) return;
      if (waits[1].revents != 0) return;
      if (!unwatched.empty() && std::chrono::steady_clock::now() >= nextRetry) {
        retryUnwatched();
        nextRetry = std::chrono::steady_clock::now() + kUnwatchedRetry;
      }
      if (ready <= 0 || waits[0].revents == 0) continue;
      const ssize_t got = read(notifications, buffer, sizeof buffer);
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (got <= 0) return;
      for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        handle(*event);
        at += sizeof(inotify_event) + event->len;
      }
    }
  }
};

TreeWatch::TreeWatch(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

TreeWatch::~TreeWatch() {
  const std::uint64_t one = 1;
  // An eventfd write fails only when its counter would overflow, which one write cannot do.
  [[maybe_unused]] const ssize_t written = write(impl_->stop, &one, sizeof one);
  impl_->thread.join();
}

Result<std::unique_ptr<TreeWatch>> TreeWatch::open(const std::string& root, TreeWatchListener listener) {
  auto impl = std::make_unique<Impl>();
  impl->root = root;
  impl->listener = std::move(listener);
  impl->notifications = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (impl->notifications < 0) return Failure{describeOsError(errno)};
  impl->stop = eventfd(0, EFD_CLOEXEC);
  if (impl->stop < 0) return Failure{describeOsError(errno)};
  if (const int error = impl->watchOrAwaitRoot(false); error != 0) return Failure{describeOsError(error)};
  Impl* running = impl.get();
  impl->thread = std::thread([running] { running->run(); });
  return std::unique_ptr<TreeWatch>(new TreeWatch(std::move(impl)));
}

}  // namespace tallywise
