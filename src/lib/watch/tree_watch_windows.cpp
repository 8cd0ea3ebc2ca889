#include <windows.h>

#include <string>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "folder_entries_windows.h"
#include "os_error.h"
#include "projects_root.h"
#include "transcript_name.h"
#include "tree_watch.h"
#include "wide_text_windows.h"

namespace tallywise {
namespace {

// Every change that may alter a file's contents or bring, take or rename a file or folder.
constexpr DWORD kChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_SIZE |
                           FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_CREATION;
// Large enough for hundreds of records per completion. Past what fits, the system reports an
// overflow (a completion of 0 bytes) and the tree is looked over.
constexpr DWORD kBufferBytes = 64 * 1024;

bool isFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(extendedPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

struct TreeWatch::Impl {
  std::string root;
  TreeWatchListener listener;
  HANDLE folder = INVALID_HANDLE_VALUE;  // the root, opened for change notifications
  HANDLE stop = nullptr;                 // an event: set once to end the thread
  HANDLE done = nullptr;                 // the event of the pending read
  OVERLAPPED pending{};
  // Every folder below the root the watch has met, so that a removal tells a folder from a
  // file once it is gone.
  std::unordered_set<std::string> folders;
  std::vector<char> buffer = std::vector<char>(kBufferBytes);  // new[] aligns it for the records
  std::thread thread;

  ~Impl() {
    if (folder != INVALID_HANDLE_VALUE) CloseHandle(folder);
    if (stop != nullptr) CloseHandle(stop);
    if (done != nullptr) CloseHandle(done);
  }

  bool arm() {
    pending = OVERLAPPED{};
    pending.hEvent = done;
    return ReadDirectoryChangesW(folder, buffer.data(), kBufferBytes, TRUE, kChanges, nullptr, &pending, nullptr);
  }

  // Notes every folder below `path` and, when `announce`, hands every file to mayHaveChanged;
  // links to folders are followed only for the root and the folders directly in it, as the
  // listing follows them.
  void lookOver(const std::string& path, int depth, bool announce = true) {
    forEachFolderEntry(path, [&](const WIN32_FIND_DATAW& entry) {
      const std::string child = path + kPathSeparator + narrowText(entry.cFileName);
      if (!isFolderEntry(entry)) {
        if (announce) listener.mayHaveChanged(child);
      } else if (!isLinkEntry(entry) || depth < 1) {
        folders.insert(child);
        lookOver(child, depth + 1, announce);
      }
    });
  }

  void handle(const char* records, DWORD size) {
    DWORD at = 0;
    for (;;) {
      const auto* record = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(records + at);
      const std::wstring_view name(record->FileName, record->FileNameLength / sizeof(wchar_t));
      const std::string path = root + kPathSeparator + narrowText(name);
      switch (record->Action) {
        case FILE_ACTION_ADDED:
        case FILE_ACTION_RENAMED_NEW_NAME:
          if (isFolder(path)) {
            // A folder made or moved in: what it holds may have been written before it was seen.
            folders.insert(path);
            lookOver(path, 2);
          } else {
            listener.changed(path);
          }
          break;
        case FILE_ACTION_MODIFIED:
          if (!folders.contains(path)) listener.changed(path);
          break;
        case FILE_ACTION_REMOVED:
        case FILE_ACTION_RENAMED_OLD_NAME: {
          const bool wasFolder = folders.erase(path) > 0;
          if (wasFolder) {
            std::erase_if(folders, [&](const std::string& known) { return liesUnder(known, path); });
          }
          listener.removed(path, wasFolder);
          break;
        }
        default:
          break;
      }
      if (record->NextEntryOffset == 0 || at + record->NextEntryOffset >= size) return;
      at += record->NextEntryOffset;
    }
  }

  // Opens the root for notifications and starts the first read; the system's error otherwise.
  DWORD watchRoot() {
    folder = CreateFileW(extendedPath(root).c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return GetLastError();
    if (!isFolder(root)) return ERROR_DIRECTORY;
    return arm() ? ERROR_SUCCESS : GetLastError();
  }

  void run() {
    // A root that did not exist at the start is waited for; once it appears, every file in it
    // may be new.
    while (folder == INVALID_HANDLE_VALUE) {
      if (WaitForSingleObject(stop, static_cast<DWORD>(kUnwatchedRetry.count())) == WAIT_OBJECT_0) return;
      if (watchRoot() != ERROR_SUCCESS) {
        if (folder != INVALID_HANDLE_VALUE) CloseHandle(folder);
        folder = INVALID_HANDLE_VALUE;
        continue;
      }
      lookOver(root, 0);
    }
    std::vector<char> received(kBufferBytes);
    const HANDLE events[] = {stop, done};
    for (;;) {
      if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) break;
      DWORD size = 0;
      const bool ok = GetOverlappedResult(folder, &pending, &size, FALSE);
      // Re-armed before the records are handled, so that nothing is missed while they are.
      if (ok && size > 0) std::copy_n(buffer.data(), size, received.data());
      if (!arm()) break;
      if (!ok || size == 0) {
        // The system's buffer overflowed: whatever changed must be found by looking.
        lookOver(root, 0);
        continue;
      }
      handle(received.data(), size);
    }
    CancelIoEx(folder, &pending);
    DWORD ignored = 0;
    GetOverlappedResult(folder, &pending, &ignored, TRUE);
  }
};

TreeWatch::TreeWatch(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

TreeWatch::~TreeWatch() {
  SetEvent(impl_->stop);
  if (impl_->thread.joinable()) impl_->thread.join();
}

Result<std::unique_ptr<TreeWatch>> TreeWatch::open(const std::string& root, TreeWatchListener listener) {
  auto impl = std::make_unique<Impl>();
  impl->root = root;
  while (impl->root.size() > 1 && (impl->root.back() == '\\' || impl->root.back() == '/')) impl->root.pop_back();
  impl->listener = std::move(listener);
  impl->stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  impl->done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (impl->stop == nullptr || impl->done == nullptr) return Failure{describeOsError(lastOsError())};
  if (const DWORD error = impl->watchRoot(); error != ERROR_SUCCESS) {
    const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    if (!missing) return Failure{describeOsError(static_cast<int>(error))};
    if (impl->folder != INVALID_HANDLE_VALUE) CloseHandle(impl->folder);
    impl->folder = INVALID_HANDLE_VALUE;
  } else {
    // The folders that exist now, so that their removal is told from a file's.
    impl->lookOver(impl->root, 0, false);
  }
  Impl* running = impl.get();
  impl->thread = std::thread([running] { running->run(); });
  return std::unique_ptr<TreeWatch>(new TreeWatch(std::move(impl)));
}

}  // namespace tallywise
