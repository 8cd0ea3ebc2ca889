#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "open_transcript.h"
#include "os_error.h"
#include "transcript_name.h"
#include "wide_text_windows.h"

namespace tallywise {
namespace {

constexpr char kOutside[] = "path is outside the Claude projects directory";

// Claude Code goes on writing, renaming and deleting its transcripts while they are read.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

struct Handle {
  HANDLE value = INVALID_HANDLE_VALUE;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  explicit Handle(HANDLE h) : value(h) {}
  ~Handle() {
    if (value != INVALID_HANDLE_VALUE) CloseHandle(value);
  }
  HANDLE release() { return std::exchange(value, INVALID_HANDLE_VALUE); }
  bool ok() const { return value != INVALID_HANDLE_VALUE; }
};

// Opened for reading (or, for a folder, only to be named), sharing everything, links followed.
HANDLE openForReading(const std::string& path) {
  return CreateFileW(extendedPath(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Where the system resolved the open handle to, links and junctions followed: its volume and
// its path on that volume. (GetFinalPathNameByHandleW would do, but Wine fails it past 260
// characters.)
struct FinalPath {
  DWORD volume = 0;
  std::wstring path;
};

std::optional<FinalPath> finalPath(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
  // The longest name NTFS allows, in UTF-16 units, and the record's head.
  std::vector<char> buffer(sizeof(FILE_NAME_INFO) + 32768 * sizeof(wchar_t));
  if (!GetFileInformationByHandleEx(handle, FileNameInfo, buffer.data(), static_cast<DWORD>(buffer.size()))) {
    return std::nullopt;
  }
  const auto* name = reinterpret_cast<const FILE_NAME_INFO*>(buffer.data());
  return FinalPath{info.dwVolumeSerialNumber, std::wstring(name->FileName, name->FileNameLength / sizeof(wchar_t))};
}

// Whether `path` is `root` or lies below it, component by component and without regard to
// case, as NTFS compares names.
bool finalPathUnder(std::wstring_view path, std::wstring_view root) {
  while (!root.empty() && isSeparator(root.back())) root.remove_suffix(1);
  if (path.size() < root.size()) return false;
  if (CompareStringOrdinal(path.data(), static_cast<int>(root.size()), root.data(), static_cast<int>(root.size()),
                           TRUE) != CSTR_EQUAL) {
    return false;
  }
  return path.size() == root.size() || isSeparator(path[root.size()]);
}

bool isNotFound(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME ||
         error == ERROR_CANT_RESOLVE_FILENAME || error == ERROR_FILENAME_EXCED_RANGE || error == ERROR_BAD_NETPATH;
}

// Why the open handle may not be read as a transcript, if it may not. A folder fails as reading
// one does.
std::optional<std::string> refusal(HANDLE handle) {
  if (GetFileType(handle) != FILE_TYPE_DISK) return std::string(kNotRegularFile);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return describeOsError(lastOsError());
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return describeOsError(ERROR_DIRECTORY);
  return std::nullopt;
}

// The handle as the C library's descriptor, which the readers share with POSIX systems.
Result<OpenFile> asDescriptor(Handle& handle) {
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle.value), _O_RDONLY | _O_BINARY);
  if (fd < 0) return Failure{describeOsError(ERROR_TOO_MANY_OPEN_FILES)};
  handle.release();
  return OpenFile(fd);
}

}  // namespace

Result<OpenFile> openTranscript(const std::string& root, const std::string& path) {
  const Handle rootHandle(CreateFileW(extendedPath(root).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!rootHandle.ok()) return Failure{"projects root not found: " + describeOsError(lastOsError())};
  const std::optional<FinalPath> rootFinal = finalPath(rootHandle.value);
  if (!rootFinal) return Failure{"projects root not found: " + describeOsError(lastOsError())};
  // A NUL inside the text would silently shorten the path the system sees.
  if (path.find('\0') != std::string::npos) return Failure{"path not found: " + describeOsError(ERROR_INVALID_NAME)};
  if (!namedBelow(path, root)) return Failure{kOutside};
  Handle file(openForReading(path));
  if (!file.ok()) {
    const DWORD error = GetLastError();
    return Failure{isNotFound(error) ? "path not found: " + describeOsError(static_cast<int>(error))
                                     : describeOsError(static_cast<int>(error))};
  }
  // A junction or link below the root may lead anywhere; what is read must lie inside it.
  const std::optional<FinalPath> fileFinal = finalPath(file.value);
  if (!fileFinal || fileFinal->volume != rootFinal->volume || !finalPathUnder(fileFinal->path, rootFinal->path)) {
    return Failure{kOutside};
  }
  if (std::optional<std::string> refused = refusal(file.value)) return Failure{std::move(*refused)};
  return asDescriptor(file);
}

Result<OpenFile> openRegularFile(const std::string& path) {
  if (path.find('\0') != std::string::npos) return Failure{describeOsError(ERROR_INVALID_NAME)};
  Handle file(openForReading(path));
  if (!file.ok()) return Failure{describeOsError(lastOsError())};
  if (std::optional<std::string> refused = refusal(file.value)) return Failure{std::move(*refused)};
  return asDescriptor(file);
}

}  // namespace tallywise
