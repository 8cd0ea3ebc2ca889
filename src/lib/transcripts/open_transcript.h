// Opening a transcript for reading: the path guard of `read_from` and of the native analysis.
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

// `path` opened for reading when it names a regular file below the projects root `root` by
// name: the root's own text followed by components that are neither empty nor "." nor "..".
// Links below the root are the user's and are followed, wherever they lead; what a name cannot
// do is climb out of the root or name a sibling folder (projects2). Only a regular file is ever
// opened: a link to a pipe or a device is refused before it is opened. Failures, as the page
// receives them:
//   "projects root not found: " + the OS error description  (the root cannot be resolved)
//   "path is outside the Claude projects directory"          (the name leaves the root)
//   "path not found: " + the OS error description           (nothing there, a dangling or looping link)
//   the OS error description alone                           (opening fails; a folder)
//   kNotRegularFile                                          (a pipe, socket or device)
// Any thread.
Result<OpenFile> openTranscript(const std::string& root, const std::string& path);

// `path` opened for reading when it names a regular file, wherever it lies: for files the user
// names on a command line. Fails with the OS error description alone, or kNotRegularFile.
// Any thread.
Result<OpenFile> openRegularFile(const std::string& path);

// The failure of opening something that is neither a regular file nor a folder: reading a
// pipe could wait forever, and a device (/dev/zero) never ends.
inline constexpr char kNotRegularFile[] = "not a regular file";

}  // namespace tallywise
