#include "utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if TALLYWISE_SIMDJSON_UTF8
#include <simdjson.h>
#endif

namespace tallywise {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The length of the well-formed sequence at `at`, or of its maximal ill-formed subpart when it
// is not well formed (then `wellFormed` is false). Ranges follow the Standard's table of
// well-formed byte sequences: the second byte's range is what excludes overlong forms,
// surrogates and code points past U+10FFFF.
std::size_t sequenceAt(const unsigned char* s, std::size_t at, std::size_t size, bool& wellFormed) {
  const unsigned char lead = s[at];
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    wellFormed = false;
    return 1;
  }
  if (at + 1 >= size || s[at + 1] < low || s[at + 1] > high) {
    wellFormed = false;
    return 1;
  }
  std::size_t taken = 2;
  while (taken < length && at + taken < size && isContinuation(s[at + taken])) ++taken;
  wellFormed = taken == length;
  return taken;
}

// Index of the first byte that is not the start of a well-formed sequence, or `size`.
std::size_t firstIllFormed(const unsigned char* s, std::size_t size) {
  std::size_t at = 0;
  while (at < size) {
    // Transcripts are mostly ASCII: step over it eight bytes at a time.
    if (at + 8 <= size) {
      std::uint64_t word;
      std::memcpy(&word, s + at, sizeof word);
      if ((word & 0x8080808080808080ULL) == 0) {
        at += 8;
        continue;
      }
    }
    if (s[at] < 0x80) {
      ++at;
      continue;
    }
    bool wellFormed = false;
    const std::size_t length = sequenceAt(s, at, size, wellFormed);
    if (!wellFormed) return at;
    at += length;
  }
  return size;
}

}  // namespace

bool isWellFormedUtf8(std::string_view bytes) {
#if TALLYWISE_SIMDJSON_UTF8
  return simdjson::validate_utf8(bytes.data(), bytes.size());
#else
  return firstIllFormed(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) == bytes.size();
#endif
}

std::string decodeUtf8Lossy(std::string bytes) {
  // Nearly every transcript is well formed: the vectorised check settles it at memory speed.
  if (isWellFormedUtf8(bytes)) return bytes;
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  std::size_t at = firstIllFormed(s, size);
  if (at == size) return bytes;

  std::string out;
  out.reserve(size + size / 8);
  out.append(bytes, 0, at);
  while (at < size) {
    if (s[at] < 0x80) {
      out.push_back(static_cast<char>(s[at]));
      ++at;
      continue;
    }
    bool wellFormed = false;
    const std::size_t length = sequenceAt(s, at, size, wellFormed);
    if (wellFormed) {
      out.append(bytes, at, length);
    } else {
      out.append(kReplacement);
    }
    at += length;
  }
  return out;
}

}  // namespace tallywise
