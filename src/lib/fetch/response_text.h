// A response body as text, by the Encoding Standard's decode.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "encoding_labels.h"

namespace tallywise {

// The `charset` parameter of the media type `contentType`, parsed as the MIME Sniffing
// Standard parses one; nothing when the text is not visible ASCII (tab and 0x20-0x7E), does
// not parse as a media type, or has no charset. The first charset parameter counts. Any thread.
std::optional<std::string> charsetParameter(std::string_view contentType);

// `bytes` decoded from `encoding` into well-formed UTF-8; whatever cannot be decoded becomes
// U+FFFD. Legacy encodings go through the C library's iconv; one whose conversion the system
// lacks is read as UTF-8. Any thread.
std::string decodeAs(const Encoding& encoding, std::string bytes);

// The Encoding Standard's decode of a response body: a leading byte-order mark for UTF-8,
// UTF-16LE or UTF-16BE picks the encoding and is removed; otherwise the charset of the
// Content-Type header `contentType` (empty when there was none), when it names an encoding
// the Standard knows; otherwise UTF-8. Any thread.
std::string decodeResponseText(std::string bytes, std::string_view contentType);

}  // namespace tallywise
