// The Encoding Standard's encodings, as the fetch decode reads them, and its label table.
#pragma once

#include <string_view>

namespace tallywise {

enum class Decoder {
  utf8,         // decodeUtf8Lossy: the Standard's UTF-8 decoder, U+FFFD per maximal subpart
  iconv,        // the C library's byte conversion named by `iconvName`
  replacement,  // the Standard's "replacement": one U+FFFD for any non-empty input
  userDefined,  // x-user-defined: bytes 0x80-0xFF to U+F780-U+F7FF
};

struct Encoding {
  std::string_view name;  // the Standard's name, e.g. "windows-1252"
  Decoder decoder;
  std::string_view iconvName = {};  // glibc iconv's name for the conversion, for Decoder::iconv
  // Bytes an undecodable sequence is skipped by: 2 for UTF-16 (one code unit), else 1.
  int errorBytes = 1;
  // Bytes 0x80-0x9F that iconv's table leaves unmapped are the C1 controls of the same value,
  // as the Standard's windows-* indexes have them; otherwise an unmapped byte is U+FFFD.
  bool c1Fallback = false;
};

// The encoding named by `label` after trimming ASCII whitespace and ignoring ASCII case, as
// the Standard's "get an encoding" has it ("latin1", "iso-8859-1" and "ascii" all name
// windows-1252); nullptr for a label the Standard does not know. Any thread.
const Encoding* encodingForLabel(std::string_view label);

// The encodings a byte-order mark selects.
const Encoding& utf8Encoding();
const Encoding& utf16leEncoding();
const Encoding& utf16beEncoding();

}  // namespace tallywise
