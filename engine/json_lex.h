// The lexical pieces of JSON shared by the transcript line reader and the record reader:
// white space, strings, numbers and literals, with exactly the grammar JavaScript's JSON.parse
// accepts. Each scanner takes the position of its first byte and the end of the text, and
// returns the position just past what it read, or nullptr when the text is not valid there.
// Input is UTF-8; bytes from 0x80 up are accepted inside strings as they stand.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "byte_scan.h"

namespace tallywise::json {

inline bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

inline const char* skipSpace(const char* p, const char* end) {
  while (p < end && isJsonSpace(*p)) ++p;
  return p;
}

// The same within one line of JSON Lines text: a line feed ends the line, not a space.
inline const char* skipSpaceInLine(const char* p, const char* end) {
  while (p < end && (*p == ' ' || *p == '\t' || *p == '\r')) ++p;
  return p;
}

// The contents of a scanned string, between its quotes, still in escaped form.
struct RawString {
  const char* begin = nullptr;
  const char* end = nullptr;
  bool escaped = false;  // holds at least one backslash escape

  [[nodiscard]] std::string_view raw() const {
    return {begin, static_cast<std::size_t>(end - begin)};
  }
};

inline bool isHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Bit i set for each byte i of a 64-byte block that a backslash escapes: the byte after each
// odd-length run of backslashes, runs carried across blocks in `carry` (1 when the block's
// first byte is escaped by the previous block's last backslash). Branch-free: a run starting on
// an even bit and one starting on an odd bit are told apart by adding its start to the run, the
// carry of that addition reaching the first byte past the run.
inline std::uint64_t escapedBytes(std::uint64_t backslashes, std::uint64_t& carry) {
  constexpr std::uint64_t kEvenBits = 0x5555555555555555ULL;
  backslashes &= ~carry;  // an escaped backslash starts nothing
  const std::uint64_t followsEscape = backslashes << 1 | carry;
  const std::uint64_t oddStarts = backslashes & ~kEvenBits & ~followsEscape;
  std::uint64_t evenStartRuns = 0;
  carry = __builtin_add_overflow(oddStarts, backslashes, &evenStartRuns) ? 1 : 0;
  return (kEvenBits ^ (evenStartRuns << 1)) & followsEscape;
}

// What a 64-byte block of a string's contents holds, read from `block` (bytes past `limit` are
// never used to accept a string).
enum class BlockEnd { open, closed, invalid };

// Settles a block with an escape in it, or carried into it, as settleStringBlock does. Every
// escape is checked at once from the masks, the letters after backslashes from `letters`
// (scan::EscapeLetters of the block, loaded as the caller's lanes load them); only \u escapes
// look at their four digits, which may run past the block up to `limit`.
template <class LoadLetters>
[[gnu::always_inline]] inline BlockEnd settleEscapes(const scan::StringMasks& masks, const char* block,
                                                     const char* limit, std::uint64_t& carry, bool& escaped,
                                                     unsigned& quote, LoadLetters letters) {
  const std::uint64_t escapes = escapedBytes(masks.backslashes, carry);
  const std::uint64_t closing = masks.quotes & ~escapes;
  // The bytes before the closing quote, or the whole block while the string goes on.
  const std::uint64_t inside = closing == 0 ? ~std::uint64_t{0} : (closing & -closing) - 1;
  if ((masks.controls & inside) != 0) return BlockEnd::invalid;
  const std::uint64_t escapedInside = escapes & inside;
  if (escapedInside != 0) {
    escaped = true;
    const scan::EscapeLetters found = letters(block);
    if ((escapedInside & ~found.letters) != 0) return BlockEnd::invalid;
    for (std::uint64_t units = escapedInside & found.units; units != 0; units &= units - 1) {
      const char* u = block + scan::lowestBit(units);
      if (limit - u < 5 || !isHex(u[1]) || !isHex(u[2]) || !isHex(u[3]) || !isHex(u[4])) return BlockEnd::invalid;
    }
  }
  if (closing == 0) return BlockEnd::open;
  quote = scan::lowestBit(closing);
  return BlockEnd::closed;
}

// settleEscapes in 16-byte lanes, out of line: the block without escapes is the common one.
BlockEnd settleEscapedBlock(const scan::StringMasks& masks, const char* block, const char* limit,
                            std::uint64_t& carry, bool& escaped, unsigned& quote);

using EscapedBlockSettler = BlockEnd (*)(const scan::StringMasks& masks, const char* block, const char* limit,
                                         std::uint64_t& carry, bool& escaped, unsigned& quote);

// Settles the block at `block` from its masks, its escapes carried in `carry`: closed with the
// closing quote's index in `quote`, open when the string goes on past the block, invalid for a
// raw control character or a bad escape before the closing quote. Takes the masks ready made so
// that a wider kernel can load them its own way, and settles a block with escapes through
// `settleEscaped`, which a wider kernel gives in its own lanes. The block without escapes is
// settled inline.
template <EscapedBlockSettler settleEscaped = settleEscapedBlock>
[[gnu::always_inline]] inline BlockEnd settleStringBlock(const scan::StringMasks& masks, const char* block,
                                                         const char* limit, std::uint64_t& carry, bool& escaped,
                                                         unsigned& quote) {
  if (masks.backslashes != 0 || carry != 0) return settleEscaped(masks, block, limit, carry, escaped, quote);
  // No escape: the first quote closes the string.
  if (masks.quotes == 0) return masks.controls == 0 ? BlockEnd::open : BlockEnd::invalid;
  if ((masks.controls & ((masks.quotes & -masks.quotes) - 1)) != 0) return BlockEnd::invalid;
  quote = scan::lowestBit(masks.quotes);
  return BlockEnd::closed;
}

inline BlockEnd scanStringBlock(const char* block, const char* limit, std::uint64_t& carry, bool& escaped,
                                unsigned& quote) {
  return settleStringBlock(scan::stringMasks(block), block, limit, carry, escaped, quote);
}

// Where a run of whole blocks stopped: at the block that closed or refused the string, or,
// still open, at the first position with fewer than 64 bytes left before the end.
struct BlockRun {
  const char* block = nullptr;
  BlockEnd verdict = BlockEnd::open;
  unsigned quote = 0;
};

// Scans the whole 64-byte blocks of a string's contents from p while the string stays open.
using BlockRunScanner = BlockRun (*)(const char* p, const char* end, std::uint64_t& carry, bool& escaped);

// The scanner of whole blocks in 16-byte lanes: SSE2 natively, SIMD128 in engine.wasm.
BlockRun scanBlockRun(const char* p, const char* end, std::uint64_t& carry, bool& escaped);

// The fastest scanner this processor runs: 32-byte lanes where an x86-64 processor has AVX2,
// scanBlockRun otherwise. Chosen once, on the first call.
BlockRunScanner fastestBlockRunScanner();

// p is just past the opening quote. Validates the string and fills out; returns the position
// past the closing quote. Works on 64-byte blocks, escapes and all found from the block's bit
// masks (escapedBytes), so texts dense with escapes (code, logs) cost what prose costs. A
// string that the first 16-byte lanes do not settle goes on in `blocks` (the fastest scanner
// unless given). The last few bytes go through a copy padded with a byte that is nothing special.
inline const char* scanString(const char* p, const char* end, RawString& out, BlockRunScanner blocks = nullptr) {
  out.begin = p;
  out.escaped = false;
  // Member names, ids, times and paths mostly close within a block with nothing to settle
  // before the quote: up to four lanes answer for them inline. A backslash or a control
  // character first sends the string on to the blocks from its lane, where no escape is
  // carried in yet. The quote is told from the lane masks rather than by reading the byte
  // back, since the next token's position waits on this answer.
  const char* from = p;
  for (int lane = 0; lane < 4 && end - from >= 16; ++lane, from += 16) {
    const scan::Bytes16 v = scan::load16(from);
    const std::uint64_t stops = scan::bits16(scan::stringStops(v));
    if (stops == 0) continue;
    const std::uint64_t quotes = scan::bits16(reinterpret_cast<scan::Bytes16>(v == '"'));
    if ((stops & -stops & quotes) != 0) {
      out.end = from + scan::lowestBit(quotes);
      return out.end + 1;
    }
    break;
  }
  std::uint64_t carry = 0;
  BlockRun run{from, BlockEnd::open, 0};
  if (end - from >= 64) run = (blocks != nullptr ? blocks : fastestBlockRunScanner())(from, end, carry, out.escaped);
  if (run.verdict == BlockEnd::invalid) return nullptr;
  if (run.verdict == BlockEnd::closed) {
    out.end = run.block + run.quote;
    return out.end + 1;
  }
  char tail[64];
  std::memset(tail, 'x', sizeof tail);
  std::memcpy(tail, run.block, static_cast<std::size_t>(end - run.block));
  if (scanStringBlock(tail, tail + sizeof tail, carry, out.escaped, run.quote) != BlockEnd::closed) return nullptr;
  out.end = run.block + run.quote;
  return out.end + 1;
}

// Appends the decoded text of a validated string to out as UTF-8. A surrogate pair written as
// two escapes becomes one four-byte character; a lone surrogate escape becomes its three-byte
// generalized UTF-8 form, which the writer turns back into the same escape.
void appendDecoded(std::string& out, const RawString& s);

[[nodiscard]] std::string decoded(const RawString& s);

// Length in UTF-16 code units of the string's decoded text, computed without decoding: a
// four-byte character counts 2, every escape (\uXXXX included) counts 1.
[[nodiscard]] std::int64_t utf16Length(const RawString& s);

// Validates a number (-?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?) starting at p.
inline const char* scanNumber(const char* p, const char* end) {
  auto digits = [&](const char* q) {
    while (q < end && *q >= '0' && *q <= '9') ++q;
    return q;
  };
  if (p < end && *p == '-') ++p;
  if (p == end) return nullptr;
  if (*p == '0') {
    ++p;
  } else if (*p >= '1' && *p <= '9') {
    p = digits(p + 1);
  } else {
    return nullptr;
  }
  if (p < end && *p == '.') {
    const char* q = digits(p + 1);
    if (q == p + 1) return nullptr;
    p = q;
  }
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    const char* q = digits(p);
    if (q == p) return nullptr;
    p = q;
  }
  return p;
}

// The double nearest to a validated number text (ties to even), as JSON.parse gives it;
// infinite when the magnitude is too large for a double.
[[nodiscard]] double numberValue(const char* begin, const char* end);

// Validates the literal word (true, false or null) at p.
inline const char* scanLiteral(const char* p, const char* end, std::string_view word) {
  if (static_cast<std::size_t>(end - p) < word.size()) return nullptr;
  if (std::string_view(p, word.size()) != word) return nullptr;
  return p + word.size();
}

}  // namespace tallywise::json
