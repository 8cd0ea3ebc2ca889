// Bulk byte searches over UTF-8 text, 64 bytes at a time. Written with the compiler's generic
// vector types so that one source gives SSE2 natively and SIMD128 in engine.wasm; only the
// step from a lane mask to a bit mask names each instruction set.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace tallywise::scan {

using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

inline Bytes16 load16(const char* p) {
  Bytes16 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Bit i set for each lane i that is 0xFF in a lane mask (lanes are 0x00 or 0xFF).
inline std::uint64_t bits16(Bytes16 mask) {
#if defined(__SSE2__)
  return static_cast<std::uint16_t>(_mm_movemask_epi8(reinterpret_cast<__m128i>(mask)));
#elif defined(__wasm_simd128__)
  return static_cast<std::uint16_t>(wasm_i8x16_bitmask(reinterpret_cast<v128_t>(mask)));
#else
  std::uint64_t b = 0;
  for (int i = 0; i < 16; ++i) b |= static_cast<std::uint64_t>(mask[i] >> 7) << i;
  return b;
#endif
}

// Bit i set for each of the 64 bytes at p for which lanes() marks the lane.
template <class Lanes>
inline std::uint64_t bits64(const char* p, Lanes lanes) {
  return bits16(lanes(load16(p))) | bits16(lanes(load16(p + 16))) << 16 |
         bits16(lanes(load16(p + 32))) << 32 | bits16(lanes(load16(p + 48))) << 48;
}

inline unsigned lowestBit(std::uint64_t bits) { return static_cast<unsigned>(__builtin_ctzll(bits)); }

// Bytes that end the plain run of a JSON string: a quote, a backslash or a control character.
inline Bytes16 stringStops(Bytes16 v) {
  return reinterpret_cast<Bytes16>(v == '"') | reinterpret_cast<Bytes16>(v == '\\') |
         reinterpret_cast<Bytes16>(v < 0x20);
}

// The bytes of a 64-byte block that matter inside a JSON string, each kind as a bit mask, from
// one load of the block.
struct StringMasks {
  std::uint64_t backslashes = 0;
  std::uint64_t quotes = 0;
  std::uint64_t controls = 0;  // below 0x20
};

inline StringMasks stringMasks(const char* p) {
  StringMasks masks;
  for (int i = 0; i < 4; ++i) {
    const Bytes16 v = load16(p + 16 * i);
    masks.backslashes |= bits16(reinterpret_cast<Bytes16>(v == '\\')) << (16 * i);
    masks.quotes |= bits16(reinterpret_cast<Bytes16>(v == '"')) << (16 * i);
    masks.controls |= bits16(reinterpret_cast<Bytes16>(v < 0x20)) << (16 * i);
  }
  return masks;
}

// The bytes of a 64-byte block that may follow a backslash in a JSON string (" \\ / b f n r t u),
// and of those the u bytes, which need four hex digits after them.
struct EscapeLetters {
  std::uint64_t letters = 0;
  std::uint64_t units = 0;
};

inline EscapeLetters escapeLetters(const char* p) {
  EscapeLetters found;
  for (int i = 0; i < 4; ++i) {
    const Bytes16 v = load16(p + 16 * i);
    const Bytes16 u = reinterpret_cast<Bytes16>(v == 'u');
    const Bytes16 letters = reinterpret_cast<Bytes16>(v == '"') | reinterpret_cast<Bytes16>(v == '\\') |
                            reinterpret_cast<Bytes16>(v == '/') | reinterpret_cast<Bytes16>(v == 'b') |
                            reinterpret_cast<Bytes16>(v == 'f') | reinterpret_cast<Bytes16>(v == 'n') |
                            reinterpret_cast<Bytes16>(v == 'r') | reinterpret_cast<Bytes16>(v == 't') | u;
    found.letters |= bits16(letters) << (16 * i);
    found.units |= bits16(u) << (16 * i);
  }
  return found;
}

// Bytes that JavaScript's JSON.stringify does not write as they stand: those of stringStops, and
// 0xED, which leads the three-byte form of a surrogate (written as an escape when it is one).
inline Bytes16 writeStops(Bytes16 v) {
  return stringStops(v) | reinterpret_cast<Bytes16>(v == 0xED);
}

// The first byte in [p, end) that lanes() marks, 16 bytes at a time (the last few through a
// copy padded with a byte no lane function here marks); end when there is none.
template <class Lanes>
inline const char* findFirst(const char* p, const char* end, Lanes lanes) {
  for (; end - p >= 16; p += 16) {
    const std::uint64_t hits = bits16(lanes(load16(p)));
    if (hits != 0) return p + lowestBit(hits);
  }
  if (p == end) return end;
  char tail[16];
  std::memset(tail, 'a', sizeof tail);
  std::memcpy(tail, p, static_cast<std::size_t>(end - p));
  const std::uint64_t hits = bits16(lanes(load16(tail))) & ((std::uint64_t{1} << (end - p)) - 1);
  return hits != 0 ? p + lowestBit(hits) : end;
}

// First occurrence of byte c in [p, end); end when there is none.
inline const char* findByte(const char* p, const char* end, char c) {
  const auto needle = static_cast<std::uint8_t>(c);
  const auto equal = [needle](Bytes16 v) { return reinterpret_cast<Bytes16>(v == needle); };
  for (; end - p >= 64; p += 64) {
    const std::uint64_t hits = bits64(p, equal);
    if (hits != 0) return p + lowestBit(hits);
  }
  while (p < end && *p != c) ++p;
  return p;
}

// UTF-16 code units of the UTF-8 text [p, end): every byte that is not a continuation byte
// starts a character (1 unit), and a four-byte lead adds the second unit of a surrogate pair.
inline std::int64_t utf16UnitsOfUtf8(const char* p, const char* end) {
  const auto continuation = [](Bytes16 v) { return reinterpret_cast<Bytes16>((v & 0xC0) == 0x80); };
  const auto fourByteLead = [](Bytes16 v) { return reinterpret_cast<Bytes16>(v >= 0xF0); };
  std::int64_t units = 0;
  for (; end - p >= 64; p += 64) {
    units += 64 - __builtin_popcountll(bits64(p, continuation)) +
             __builtin_popcountll(bits64(p, fourByteLead));
  }
  for (; p < end; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    units += ((c & 0xC0) != 0x80) + (c >= 0xF0);
  }
  return units;
}

}  // namespace tallywise::scan
