// Walking a folder's entries through the wide API, for the listing and the watcher.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace tallywise {

// Hands `each` every entry of the folder at `path` but "." and "..", as the system lists them
// (a link described as itself, not as what it leads to); false when the folder cannot be read.
// Any thread.
bool forEachFolderEntry(const std::string& path, const std::function<void(const WIN32_FIND_DATAW&)>& each);

inline bool isFolderEntry(const WIN32_FIND_DATAW& entry) { return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
inline bool isLinkEntry(const WIN32_FIND_DATAW& entry) { return (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

}  // namespace tallywise
