#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string_view>

#include "file_time_posix.h"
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

enum class Links { follow, refuse };

// Opens the folder `name` relative to the open folder `parent` (or an absolute/relative path
// when `parent` is AT_FDCWD), following a link in its last component or not.
Dir openFolder(int parent, const char* name, Links links = Links::follow) {
  const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (links == Links::refuse ? O_NOFOLLOW : 0));
  if (fd < 0) return nullptr;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) close(fd);
  return Dir(dir);
}

bool isDotOrDotDot(std::string_view name) { return name == "." || name == ".."; }

// False only for an entry the file system already says is no folder (nor a link to one), which
// is then never opened.
bool mayBeFolder(const dirent* entry) {
  return entry->d_type == DT_DIR || entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN;
}

// Folders below a "subagents" folder that are still walked. Claude Code writes none; links
// there are not followed, so nothing is listed twice and nothing loops.
constexpr int kSubagentFolderDepth = 4;

// Appends the entry `name` of the open folder `folder` (whose path is folderPath) when it is a
// transcript: a regular file, links followed, whose name has the transcript extension; or a
// link by such a name that leads nowhere (size 0, the link's own time).
void addTranscript(DIR* folder, const std::string& folderPath, std::string_view name,
                   const std::string& projectName, std::vector<TranscriptInfo>& out) {
  const auto stem = transcriptStem(name);
  if (!stem) return;
  const std::string entry(name);
  struct stat status {};
  if (fstatat(dirfd(folder), entry.c_str(), &status, 0) != 0) {
    // A link that dangles or loops is listed all the same, so that the scan names it with its
    // reason instead of the file vanishing without a word.
    if (fstatat(dirfd(folder), entry.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(status.st_mode)) return;
    status.st_size = 0;
  } else if (!S_ISREG(status.st_mode)) {
    return;
  }
  out.push_back(TranscriptInfo{
      .path = decodeUtf8Lossy(folderPath + kPathSeparator + std::string(name)),
      .project = projectName,
      .sessionId = decodeUtf8Lossy(std::string(*stem)),
      .size = static_cast<std::uint64_t>(status.st_size),
      .mtimeMs = millisecondsSinceEpoch(status.st_mtim),
  });
}

// Every transcript in the open folder and the folders below it, up to `depth` levels down.
void listSubagents(DIR* folder, const std::string& folderPath, const std::string& projectName, int depth,
                   std::vector<TranscriptInfo>& out) {
  while (const dirent* entry = readdir(folder)) {
    if (isDotOrDotDot(entry->d_name)) continue;
    if (transcriptStem(entry->d_name)) {
      addTranscript(folder, folderPath, entry->d_name, projectName, out);
      continue;
    }
    if (depth == 0 || !mayBeFolder(entry)) continue;
    if (const Dir below = openFolder(dirfd(folder), entry->d_name, Links::refuse)) {
      listSubagents(below.get(), folderPath + kPathSeparator + entry->d_name, projectName, depth - 1, out);
    }
  }
}

// The project folder's transcripts, and those of the subagents of each of its sessions
// (<session>/subagents/**).
void listProject(DIR* project, const std::string& projectPath, const std::string& projectName,
                 std::vector<TranscriptInfo>& out) {
  while (const dirent* entry = readdir(project)) {
    const std::string_view name = entry->d_name;
    if (isDotOrDotDot(name)) continue;
    if (transcriptStem(name)) {
      addTranscript(project, projectPath, name, projectName, out);
      continue;
    }
    if (!mayBeFolder(entry)) continue;
    const std::string subagents = std::string(name) + kPathSeparator + "subagents";
    if (const Dir folder = openFolder(dirfd(project), subagents.c_str())) {
      listSubagents(folder.get(), projectPath + kPathSeparator + subagents, projectName, kSubagentFolderDepth, out);
    }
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
