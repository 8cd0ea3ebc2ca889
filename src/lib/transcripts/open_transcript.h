// Opening a transcript for reading: the path guard of `read_from` and of the native analysis,
// checked on what was opened rather than on a name that could be swapped in between.
#pragma once

#include <string>

#include "result.h"

namespace tallywise {

// An open file, read-only; closed with the object.
class OpenFile {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}
  OpenFile(OpenFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  OpenFile& operator=(OpenFile&& other) noexcept;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile();

  int fd() const { return fd_; }

 private:
  int fd_;
};

// How an open is kept beneath the projects root.
enum class Confinement {
  // The kernel resolves the path beneath a descriptor of the root and refuses any link that
  // leads out of it (openat2 with RESOLVE_BENEATH); where the kernel lacks that, checkAfterOpen.
  best,
  // Open by name, then check where the opened descriptor lies.
  checkAfterOpen,
};

// `path` opened for reading when it names a regular file lying under the projects root `root`
// (after every link and "."/".." in either is resolved; the root itself qualifies, compared
// component by component). The check holds for the file actually opened: swapping a link in
// and out of a project folder meanwhile cannot make it return a file outside the root. Never
// blocks on a named pipe and never writes. Failures, as the page receives them:
//   "projects root not found: " + the OS error description  (root cannot be canonicalised)
//   "path not found: " + the OS error description           (path cannot be canonicalised)
//   "path is outside the Claude projects directory"
//   the OS error description alone                           (opening fails; a folder)
//   kNotRegularFile                                          (a pipe, socket or device)
// Any thread.
Result<OpenFile> openTranscript(const std::string& root, const std::string& path,
                                Confinement confinement = Confinement::best);

// `path` opened for reading when it names a regular file, wherever it lies: for files the user
// names on a command line. Fails with the OS error description alone, or kNotRegularFile.
// Any thread.
Result<OpenFile> openRegularFile(const std::string& path);

// The failure of opening something that is neither a regular file nor a folder: reading a
// pipe could wait forever, and a device (/dev/zero) never ends.
inline constexpr char kNotRegularFile[] = "not a regular file";

}  // namespace tallywise
