#include <cerrno>
#include <cstdlib>
#include <memory>
#include <utility>

#include "os_error.h"
#include "resolve_transcript_path.h"
#include "transcript_name.h"

namespace tallywise {
namespace {

// The canonical form of `path`, or the error number that prevented it.
Result<std::string> canonicalise(const std::string& path) {
  // A NUL inside the text would silently shorten the path the system sees.
  if (path.find('\0') != std::string::npos) return Failure{describeOsError(EINVAL)};
  const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return Failure{describeOsError(errno)};
  return std::string(resolved.get());
}

}  // namespace

Result<std::string> resolveTranscriptPath(const std::string& root, const std::string& path) {
  Result<std::string> canonicalRoot = canonicalise(root);
  if (!canonicalRoot.ok()) return Failure{"projects root not found: " + canonicalRoot.error()};
  Result<std::string> canonicalPath = canonicalise(path);
  if (!canonicalPath.ok()) return Failure{"path not found: " + canonicalPath.error()};
  if (!liesUnder(canonicalPath.value(), canonicalRoot.value())) {
    return Failure{"path is outside the Claude projects directory"};
  }
  return std::move(canonicalPath).value();
}

}  // namespace tallywise
