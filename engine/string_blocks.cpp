// The runs of whole blocks that long strings (tool results, code, file contents) spend their
// time in, in 16-byte lanes everywhere and in 32-byte lanes where an x86-64 processor has AVX2.
// Only the loading of a block's masks differs: settleStringBlock and settleEscapes decide for
// both.
#include "string_blocks.h"

#if TALLYWISE_AVX2_STRINGS
#include <immintrin.h>
#endif

namespace tallywise::json {

BlockRun scanBlockRun(const char* p, const char* end, std::uint64_t& carry, bool& escaped) {
  BlockRun run;
  for (; end - p >= 64; p += 64) {
    run.verdict = scanStringBlock(p, end, carry, escaped, run.quote);
    if (run.verdict != BlockEnd::open) break;
  }
  run.block = p;
  return run;
}

#if TALLYWISE_AVX2_STRINGS

namespace {

// The three masks of a block from two 32-byte loads. The intrinsics stay in this body: a lambda
// would not inherit the target.
__attribute__((target("avx2"))) inline scan::StringMasks stringMasksAvx2(const char* p) {
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  const __m256i backslash = _mm256_set1_epi8('\\');
  const __m256i quote = _mm256_set1_epi8('"');
  const __m256i lastControl = _mm256_set1_epi8(0x1F);
  // Unsigned v < 0x20 exactly when min(v, 0x1F) == v.
  const __m256i controlLow = _mm256_cmpeq_epi8(_mm256_min_epu8(low, lastControl), low);
  const __m256i controlHigh = _mm256_cmpeq_epi8(_mm256_min_epu8(high, lastControl), high);
  const auto join = [](int lowBits, int highBits) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(lowBits)) |
           static_cast<std::uint64_t>(static_cast<std::uint32_t>(highBits)) << 32;
  };
  scan::StringMasks masks;
  masks.backslashes = join(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, backslash)),
                           _mm256_movemask_epi8(_mm256_cmpeq_epi8(high, backslash)));
  masks.quotes = join(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, quote)),
                      _mm256_movemask_epi8(_mm256_cmpeq_epi8(high, quote)));
  masks.controls = join(_mm256_movemask_epi8(controlLow), _mm256_movemask_epi8(controlHigh));
  return masks;
}

// scan::EscapeLetters of 32 bytes, in their low half. A letter is told by its two nibbles: each
// high nibble that starts a letter (2, 5, 6, 7) has a bit, and the low nibble's entry holds the
// bits of the high nibbles it makes a letter with; bytes from 0x80 have no bit.
__attribute__((target("avx2"))) inline scan::EscapeLetters escapeLetters32(const char* p) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  //                                       "/  \  b  f  n  r  t  u
  const __m256i byLow = _mm256_setr_epi8(0, 0, 0x0D, 0, 0x08, 0x08, 0x04, 0, 0, 0, 0, 0, 0x02, 0, 0x04, 0x01,
                                         0, 0, 0x0D, 0, 0x08, 0x08, 0x04, 0, 0, 0, 0, 0, 0x02, 0, 0x04, 0x01);
  const __m256i byHigh = _mm256_setr_epi8(0, 0, 0x01, 0, 0, 0x02, 0x04, 0x08, 0, 0, 0, 0, 0, 0, 0, 0,
                                          0, 0, 0x01, 0, 0, 0x02, 0x04, 0x08, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i low = _mm256_shuffle_epi8(byLow, _mm256_and_si256(v, nibble));
  const __m256i high = _mm256_shuffle_epi8(byHigh, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
  const __m256i none = _mm256_cmpeq_epi8(_mm256_and_si256(low, high), _mm256_setzero_si256());
  const __m256i u = _mm256_cmpeq_epi8(v, _mm256_set1_epi8('u'));
  return {~static_cast<std::uint32_t>(_mm256_movemask_epi8(none)), static_cast<std::uint32_t>(_mm256_movemask_epi8(u))};
}

// scan::EscapeLetters of a block from two 32-byte loads.
struct EscapeLettersAvx2 {
  __attribute__((target("avx2"))) scan::EscapeLetters operator()(const char* p) const {
    const scan::EscapeLetters low = escapeLetters32(p);
    const scan::EscapeLetters high = escapeLetters32(p + 32);
    return {low.letters | high.letters << 32, low.units | high.units << 32};
  }
};

__attribute__((target("avx2"))) BlockEnd settleEscapedBlockAvx2(const scan::StringMasks& masks, const char* block,
                                                                const char* limit, std::uint64_t& carry,
                                                                bool& escaped, unsigned& quote) {
  return settleEscapes(masks, block, limit, carry, escaped, quote, EscapeLettersAvx2{});
}

}  // namespace

__attribute__((target("avx2"))) BlockRun scanBlockRunAvx2(const char* p, const char* end, std::uint64_t& carry,
                                                          bool& escaped) {
  BlockRun run;
  for (; end - p >= 64; p += 64) {
    run.verdict = settleStringBlock<settleEscapedBlockAvx2>(stringMasksAvx2(p), p, end, carry, escaped, run.quote);
    if (run.verdict != BlockEnd::open) break;
  }
  run.block = p;
  return run;
}

bool hasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

#endif

BlockRunScanner fastestBlockRunScanner() {
#if TALLYWISE_AVX2_STRINGS
  static const BlockRunScanner fastest = hasAvx2() ? scanBlockRunAvx2 : scanBlockRun;
  return fastest;
#else
  return scanBlockRun;
#endif
}

}  // namespace tallywise::json
