#include <windows.h>

#include "os_error.h"
#include "wide_text_windows.h"

namespace tallywise {

std::string describeOsError(int error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(error), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text), 0,
      nullptr);
  std::wstring message = length > 0 ? std::wstring(text, length) : L"Unknown error";
  LocalFree(text);
  // The system's texts end with a full stop and a line break; the POSIX ones have neither.
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ' ||
                              message.back() == L'.')) {
    message.pop_back();
  }
  return narrowText(message) + " (os error " + std::to_string(error) + ")";
}

int lastOsError() { return static_cast<int>(GetLastError()); }

}  // namespace tallywise
