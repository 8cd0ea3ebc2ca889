// The byte conversion of legacy encodings, by the C library.
#pragma once

#include <string>
#include <string_view>

#include "encoding_labels.h"

namespace tallywise {

// U+FFFD in UTF-8.
inline constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// `bytes` converted from the iconv encoding `encoding.iconvName` to UTF-8. An undecodable
// sequence becomes U+FFFD and is skipped by `encoding.errorBytes` (or, with c1Fallback, an
// unmapped byte 0x80-0x9F becomes that C1 control); input cut off at the end becomes one
// U+FFFD. An encoding iconv cannot open is read as UTF-8 (decodeUtf8Lossy). Any thread.
std::string decodeWithIconv(const Encoding& encoding, std::string_view bytes);

}  // namespace tallywise
