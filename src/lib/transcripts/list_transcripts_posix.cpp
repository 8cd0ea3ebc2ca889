#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string_view>

#include "file_time.h"
#include "list_transcripts.h"
#include "projects_root.h"
#include "transcript_path.h"
#include "utf8.h"

namespace tallywise {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

// Opens the folder `name` relative to the open folder `parent` (or an absolute/relative path
// when `parent` is AT_FDCWD), following links.
Dir openFolder(int parent, const char* name) {
  const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) close(fd);
  return Dir(dir);
}

bool isDotOrDotDot(std::string_view name) { return name == "." || name == ".."; }

void listProject(DIR* project, const std::string& projectPath, const std::string& projectName,
                 std::vector<TranscriptInfo>& out) {
  while (const dirent* entry = readdir(project)) {
    const std::string_view name = entry->d_name;
    const auto stem = transcriptStem(name);
    if (!stem) continue;
    struct stat status {};
    if (fstatat(dirfd(project), entry->d_name, &status, 0) != 0 || !S_ISREG(status.st_mode)) continue;
    out.push_back(TranscriptInfo{
        .path = decodeUtf8Lossy(projectPath + kPathSeparator + std::string(name)),
        .project = projectName,
        .sessionId = decodeUtf8Lossy(std::string(*stem)),
        .size = static_cast<std::uint64_t>(status.st_size),
        .mtimeMs = millisecondsSinceEpoch(status.st_mtim),
    });
  }
}

}  // namespace

std::vector<TranscriptInfo> listTranscripts(const std::string& root) {
  std::vector<TranscriptInfo> out;
  const Dir rootDir = openFolder(AT_FDCWD, root.c_str());
  if (!rootDir) return out;
  while (const dirent* entry = readdir(rootDir.get())) {
    if (isDotOrDotDot(entry->d_name)) continue;
    const Dir project = openFolder(dirfd(rootDir.get()), entry->d_name);
    if (!project) continue;
    listProject(project.get(), root + kPathSeparator + entry->d_name, decodeUtf8Lossy(entry->d_name), out);
  }
  return out;
}

}  // namespace tallywise
