// UTF-8 decoding with replacement, as the transcript commands hand text to the page.
#pragma once

#include <string>
#include <string_view>

namespace tallywise {

// `bytes` as well-formed UTF-8: each maximal ill-formed subpart (the Unicode Standard's
// "substitution of maximal subparts") becomes one U+FFFD; everything else, a byte-order mark
// and line endings included, passes unchanged. Well-formed input is moved through without a
// copy. Linear in the input; any thread.
std::string decodeUtf8Lossy(std::string bytes);

// Whether `bytes` is well-formed UTF-8 (decodeUtf8Lossy would pass it unchanged). Vectorised
// where simdjson is at hand; any thread.
bool isWellFormedUtf8(std::string_view bytes);

}  // namespace tallywise
