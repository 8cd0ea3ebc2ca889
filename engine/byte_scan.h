// Bulk byte searches over UTF-8 text, 16 bytes at a time. Written with the compiler's generic
// vector types so that one source gives SSE2 natively and SIMD128 in engine.wasm.
#pragma once

#include <cstdint>
#include <cstring>

namespace tallywise::scan {

using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

inline Bytes16 load16(const char* p) {
  Bytes16 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Index (0..15) of the first lane whose mask byte is non-zero, or 16 when none is.
inline unsigned firstLane(Bytes16 mask) {
  std::uint64_t lo;
  std::uint64_t hi;
  std::memcpy(&lo, &mask, 8);
  std::memcpy(&hi, reinterpret_cast<const char*>(&mask) + 8, 8);
  if (lo != 0) return static_cast<unsigned>(__builtin_ctzll(lo)) / 8;
  if (hi != 0) return 8 + static_cast<unsigned>(__builtin_ctzll(hi)) / 8;
  return 16;
}

inline bool anyLane(Bytes16 mask) {
  std::uint64_t lo;
  std::uint64_t hi;
  std::memcpy(&lo, &mask, 8);
  std::memcpy(&hi, reinterpret_cast<const char*>(&mask) + 8, 8);
  return (lo | hi) != 0;
}

// Lanes that end the plain run of a JSON string: a quote, a backslash or a control character.
inline Bytes16 stringStops(Bytes16 v) {
  return reinterpret_cast<Bytes16>(v == '"') | reinterpret_cast<Bytes16>(v == '\\') |
         reinterpret_cast<Bytes16>(v < 0x20);
}

inline bool isStringStop(unsigned char c) { return c == '"' || c == '\\' || c < 0x20; }

// First byte in [p, end) that is '"', '\\' or below 0x20; end when there is none.
// Most of a transcript's bytes are long string contents, so this is the engine's hot loop.
inline const char* findStringStop(const char* p, const char* end) {
  while (end - p >= 64) {
    const Bytes16 a = stringStops(load16(p));
    const Bytes16 b = stringStops(load16(p + 16));
    const Bytes16 c = stringStops(load16(p + 32));
    const Bytes16 d = stringStops(load16(p + 48));
    if (anyLane(a | b | c | d)) break;
    p += 64;
  }
  while (end - p >= 16) {
    const unsigned lane = firstLane(stringStops(load16(p)));
    if (lane < 16) return p + lane;
    p += 16;
  }
  while (p < end && !isStringStop(static_cast<unsigned char>(*p))) ++p;
  return p;
}

// First occurrence of byte c in [p, end); end when there is none.
inline const char* findByte(const char* p, const char* end, char c) {
  const auto needle = static_cast<std::uint8_t>(c);
  while (end - p >= 64) {
    const Bytes16 a = reinterpret_cast<Bytes16>(load16(p) == needle);
    const Bytes16 b = reinterpret_cast<Bytes16>(load16(p + 16) == needle);
    const Bytes16 e = reinterpret_cast<Bytes16>(load16(p + 32) == needle);
    const Bytes16 d = reinterpret_cast<Bytes16>(load16(p + 48) == needle);
    if (anyLane(a | b | e | d)) break;
    p += 64;
  }
  while (end - p >= 16) {
    const unsigned lane = firstLane(reinterpret_cast<Bytes16>(load16(p) == needle));
    if (lane < 16) return p + lane;
    p += 16;
  }
  while (p < end && *p != c) ++p;
  return p;
}

// UTF-16 code units of the UTF-8 text [p, end): every byte that is not a continuation byte
// starts a character (1 unit), and a four-byte lead adds the second unit of a surrogate pair.
inline std::int64_t utf16UnitsOfUtf8(const char* p, const char* end) {
  std::int64_t units = 0;
  while (end - p >= 16) {
    // Each lane adds 0, 1 or 2, so the byte lanes may gather up to 127 blocks before a flush.
    Bytes16 acc = {};
    int blocks = 0;
    while (end - p >= 16 && blocks < 127) {
      const Bytes16 v = load16(p);
      const Bytes16 starts = reinterpret_cast<Bytes16>((v & 0xC0) != 0x80) & 1;
      const Bytes16 fourByteLeads = reinterpret_cast<Bytes16>(v >= 0xF0) & 1;
      acc += starts + fourByteLeads;
      p += 16;
      ++blocks;
    }
    for (int i = 0; i < 16; ++i) units += acc[i];
  }
  for (; p < end; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    units += ((c & 0xC0) != 0x80) + (c >= 0xF0);
  }
  return units;
}

}  // namespace tallywise::scan
