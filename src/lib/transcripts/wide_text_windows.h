// Text between the Windows API's UTF-16 and the UTF-8 the rest of the host speaks.
#pragma once

#include <string>
#include <string_view>

namespace tallywise {

// `utf16` as UTF-8; an unpaired surrogate becomes U+FFFD, as decodeUtf8Lossy treats a byte that
// is no character. Any thread.
std::string narrowText(std::wstring_view utf16);

// `utf8` as UTF-16; an ill-formed byte becomes U+FFFD. Any thread.
std::wstring widenText(std::string_view utf8);

// `path` as the wide, absolute, backslashed "\\?\" form the API takes past 260 characters;
// a relative path is made absolute against the working folder first. Any thread.
std::wstring extendedPath(std::string_view path);

}  // namespace tallywise
