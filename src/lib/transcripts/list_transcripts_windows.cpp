#include <windows.h>

#include <string_view>

#include "file_time.h"
#include "file_time_windows.h"
#include "folder_entries_windows.h"
#include "list_transcripts.h"
#include "projects_root.h"
#include "transcript_path.h"
#include "wide_text_windows.h"

namespace tallywise {
namespace {

// Folders below a "subagents" folder that are still walked. Claude Code writes none; links
// there are not followed, so nothing is listed twice and nothing loops.
constexpr int kSubagentFolderDepth = 4;

// Appends the entry of the folder `folderPath` when it is a transcript: a file, links followed,
// whose name has the transcript extension; or a link by such a name that leads nowhere (size 0,
// the link's own time).
void addTranscript(const std::string& folderPath, const WIN32_FIND_DATAW& entry, const std::string& projectName,
                   std::vector<TranscriptInfo>& out) {
  const std::string name = narrowText(entry.cFileName);
  const auto stem = transcriptStem(name);
  if (!stem) return;
  std::string path = folderPath;
  path += kPathSeparator;
  path += name;
  TranscriptInfo info{.path = path, .project = projectName, .sessionId = std::string(*stem)};
  if (isLinkEntry(entry)) {
    // The find data describe the link; its file is what counts.
    if (const Result<FileFacts> facts = fileFacts(path); facts.ok()) {
      info.size = facts.value().size;
      info.mtimeMs = facts.value().mtimeMs;
    } else {
      info.mtimeMs = millisecondsSinceEpoch(entry.ftLastWriteTime);
    }
  } else {
    if (isFolderEntry(entry)) return;
    info.size = (static_cast<std::uint64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
    info.mtimeMs = millisecondsSinceEpoch(entry.ftLastWriteTime);
  }
  out.push_back(std::move(info));
}

// Every transcript in the folder and the folders below it, up to `depth` levels down.
void listSubagents(const std::string& folderPath, const std::string& projectName, int depth,
                   std::vector<TranscriptInfo>& out) {
  forEachFolderEntry(folderPath, [&](const WIN32_FIND_DATAW& entry) {
    const std::string name = narrowText(entry.cFileName);
    if (transcriptStem(name)) return addTranscript(folderPath, entry, projectName, out);
    if (depth == 0 || !isFolderEntry(entry) || isLinkEntry(entry)) return;
    listSubagents(folderPath + kPathSeparator + name, projectName, depth - 1, out);
  });
}

// The project folder's transcripts, and those of the subagents of each of its sessions
// (<session>\subagents\**).
void listProject(const std::string& projectPath, const std::string& projectName, std::vector<TranscriptInfo>& out) {
  forEachFolderEntry(projectPath, [&](const WIN32_FIND_DATAW& entry) {
    const std::string name = narrowText(entry.cFileName);
    if (transcriptStem(name)) return addTranscript(projectPath, entry, projectName, out);
    if (!isFolderEntry(entry)) return;
    listSubagents(projectPath + kPathSeparator + name + kPathSeparator + "subagents", projectName,
                  kSubagentFolderDepth, out);
  });
}

}  // namespace

std::vector<TranscriptInfo> listTranscripts(const std::string& root) {
  std::vector<TranscriptInfo> out;
  forEachFolderEntry(root, [&](const WIN32_FIND_DATAW& entry) {
    if (!isFolderEntry(entry)) return;
    const std::string name = narrowText(entry.cFileName);
    listProject(root + kPathSeparator + name, name, out);
  });
  return out;
}

}  // namespace tallywise
