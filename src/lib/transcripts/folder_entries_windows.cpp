#include "folder_entries_windows.h"

#include <string_view>

#include "wide_text_windows.h"

namespace tallywise {

bool forEachFolderEntry(const std::string& path, const std::function<void(const WIN32_FIND_DATAW&)>& each) {
  WIN32_FIND_DATAW entry{};
  const HANDLE find = FindFirstFileExW((extendedPath(path) + L"\\*").c_str(), FindExInfoBasic, &entry,
                                       FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) return false;
  do {
    const std::wstring_view name = entry.cFileName;
    if (name != L"." && name != L"..") each(entry);
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  return true;
}

}  // namespace tallywise
