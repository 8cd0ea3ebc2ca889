#include <windows.h>
#include <shlobj.h>

#include "projects_root.h"
#include "wide_text_windows.h"

namespace tallywise {

std::string profileFolder() {
  wchar_t* folder = nullptr;
  std::string found;
  if (SHGetKnownFolderPath(FOLDERID_Profile, KF_FLAG_DEFAULT, nullptr, &folder) == S_OK) found = narrowText(folder);
  CoTaskMemFree(folder);
  return found.empty() ? "." : found;
}

}  // namespace tallywise
