/*
 * Packs a list of calls into bytes, then base64 text, and reads it back. encodeCallLog picks the
 * calls to log and hands them to encodeLoggedCalls, which feeds a Writer; CallLogDecoder turns the
 * text into bytes and walks them with a Reader. A record holds the time difference from the
 * previous call, a head number, an optional 8-byte key and four counts, plus two more for an
 * explicit split. Nothing marks a record's length or the number of records, so both directions
 * must keep the same field order.
 */
#include "call_log.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "turns.h"

namespace tallywise {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// How a call's cache writes split into their 5-minute and 1-hour parts: most calls write all
// of it at one of the two, which then need not be logged apart.
enum Split : std::uint32_t { kAll5m = 0, kAll1h = 1, kExplicit = 2 };
// Sits just above the two split bits, and the model index starts at bit 3: model 5 with an id and
// an explicit split gives 5 << 3 | 4 | 2 = 46.
constexpr std::uint32_t kHasId = 4;
constexpr std::uint32_t kHeadBits = 3;

// Whole token counts as varints of twice the count; anything else (the lines may hold any
// finite number) as the marker 1 and the double's bits.
constexpr double kWholeLimit = 4503599627370496.0;  // 2^52

class Writer {
 public:
  // Seven bits per byte, lowest first, with the high bit set while more follow: 300 becomes 0xAC
  // 0x02.
  void varint(std::uint64_t v) {
    while (v >= 0x80) {
      bytes_.push_back(static_cast<std::uint8_t>(v | 0x80));
      v >>= 7;
    }
    bytes_.push_back(static_cast<std::uint8_t>(v));
  }
  void fixed(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void count(double v) {
    // The range is tested before the cast, which would be undefined for a negative or huge double;
    // NaN fails it too. Doubling keeps whole counts even (1500 is written as 3000), so none can
    // look like the marker 1.
    if (v >= 0 && v < kWholeLimit && std::floor(v) == v) {
      varint(static_cast<std::uint64_t>(v) * 2);
    } else {
      varint(1);
      fixed(std::bit_cast<std::uint64_t>(v));
    }
  }
  std::string base64() const {
    std::string out;
    out.reserve((bytes_.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes_.size(); i += 3) {
      const std::uint32_t n = bytes_[i] << 16 | bytes_[i + 1] << 8 | bytes_[i + 2];
      for (int shift = 18; shift >= 0; shift -= 6) out.push_back(kAlphabet[(n >> shift) & 63]);
    }
    const std::size_t rest = bytes_.size() - i;
    if (rest > 0) {
      // One or two bytes are left, padded with zero bits and '=': the single byte 0xFF becomes
      // "/w==".
      const std::uint32_t n = bytes_[i] << 16 | (rest == 2 ? bytes_[i + 1] << 8 : 0);
      out.push_back(kAlphabet[n >> 18]);
      out.push_back(kAlphabet[(n >> 12) & 63]);
      out.push_back(rest == 2 ? kAlphabet[(n >> 6) & 63] : '=');
      out.push_back('=');
    }
    return out;
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Decodes base64 text into `bytes` (replacing what it held); false for any other text.
bool fromBase64(std::string_view text, std::vector<std::uint8_t>& bytes) {
  static constexpr std::array<std::int8_t, 256> kValue = [] {
    std::array<std::int8_t, 256> value{};
    // Any character outside the alphabet stays -1, so a '=' before the final padding is refused.
    value.fill(-1);
    for (int i = 0; i < 64; ++i) value[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    return value;
  }();
  if (text.size() % 4 != 0) return false;
  std::size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  bytes.clear();
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    std::uint32_t n = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const bool padded = i + k >= text.size() - padding;
      const std::int8_t v = padded ? 0 : kValue[static_cast<unsigned char>(text[i + k])];
      if (v < 0) return false;
      n = n << 6 | static_cast<std::uint32_t>(v);
    }
    bytes.push_back(static_cast<std::uint8_t>(n >> 16));
    bytes.push_back(static_cast<std::uint8_t>(n >> 8));
    bytes.push_back(static_cast<std::uint8_t>(n));
  }
  // Each group of four added three bytes, the padded ones as zeros; "/w==" gives three and drops
  // two.
  bytes.resize(bytes.size() - padding);
  return true;
}

// Points into the caller's vector, which must outlive it and stay unchanged while it reads.
class Reader {
 public:
  explicit Reader(const std::vector<std::uint8_t>& bytes) : p_(bytes.data()), end_(bytes.data() + bytes.size()) {}
  bool atEnd() const { return p_ == end_; }
  bool varint(std::uint64_t& v) {
    v = 0;
    // Shifts run from 0 to 63, so a number may take ten bytes; one that still continues after the
    // tenth is refused.
    for (int shift = 0; shift < 64; shift += 7) {
      if (p_ == end_) return false;
      const std::uint8_t byte = *p_++;
      v |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
      if ((byte & 0x80) == 0) return true;
    }
    return false;
  }
  bool fixed(std::uint64_t& v) {
    if (end_ - p_ < 8) return false;
    v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(*p_++) << (8 * i);
    return true;
  }
  bool count(double& v) {
    std::uint64_t n = 0;
    if (!varint(n)) return false;
    if (n == 1) {
      std::uint64_t bits = 0;
      if (!fixed(bits)) return false;
      v = std::bit_cast<double>(bits);
      // Raw bits can spell infinity or NaN, which are refused here.
      return std::isfinite(v);
    }
    if (n % 2 != 0) return false;
    v = static_cast<double>(n / 2);
    return true;
  }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

// Puts the sign in the lowest bit so that small negative steps stay short as varints: 0, -1, 1, -2
// become 0, 1, 2, 3.
std::uint64_t zigzag(std::int64_t v) { return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63); }
std::int64_t unzigzag(std::uint64_t v) { return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1); }

// The decoder rebuilds both parts from the total alone unless the split is explicit, so the match
// must be exact. A call with no cache writes counts as kAll5m.
Split splitOf(const TokenUsage& u) {
  if (u.cacheWrite5m == u.cacheWrite && u.cacheWrite1h == 0) return kAll5m;
  if (u.cacheWrite1h == u.cacheWrite && u.cacheWrite5m == 0) return kAll1h;
  return kExplicit;
}

}  // namespace

std::uint64_t messageKey(std::string_view messageId) {
  std::uint64_t h = 14695981039346656037ull;
  for (const char c : messageId) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  // 0 is reserved for calls without an id. An empty id does not hash to 0, so callers must test
  // for it themselves.
  return h == 0 ? 1 : h;
}

std::string encodeLoggedCalls(const std::vector<LoggedCall>& calls) {
  Writer w;
  std::int64_t previous = 0;
  for (const LoggedCall& call : calls) {
    const Split split = splitOf(call.usage);
    const bool hasId = call.messageKey != 0;
    // Times 1000, 1600, 1500 are stored as steps 1000, 600, -100, so calls need not be in time
    // order.
    w.varint(zigzag(call.ts - previous));
    previous = call.ts;
    w.varint(static_cast<std::uint64_t>(call.model) << kHeadBits | (hasId ? kHasId : 0) | split);
    if (hasId) w.fixed(call.messageKey);
    const TokenUsage& u = call.usage;
    for (const double v : {u.input, u.output, u.cacheRead, u.cacheWrite}) w.count(v);
    if (split == kExplicit) {
      w.count(u.cacheWrite5m);
      w.count(u.cacheWrite1h);
    }
  }
  return w.base64();
}

std::string encodeCallLog(const std::vector<TranscriptEvent>& events, const std::vector<std::size_t>& calls,
                          const std::vector<std::string>& callModels) {
  std::vector<LoggedCall> logged;
  for (std::size_t i = 0; i < events.size(); ++i) {
    // `calls` runs parallel to `events`, each entry being the index of the event whose usage
    // counts. A time of 0 must not be logged, because decode rejects the whole log over it.
    if (calls[i] == kNotCounted || events[i].ts == 0) continue;
    const TranscriptEvent& counted = events[calls[i]];
    const auto model = static_cast<std::uint32_t>(
        std::find(callModels.begin(), callModels.end(), counted.model) - callModels.begin());
    logged.push_back({events[i].ts, events[i].messageId.empty() ? 0 : messageKey(events[i].messageId), model, counted.usage});
  }
  return encodeLoggedCalls(logged);
}

bool CallLogDecoder::decode(std::string_view log, std::size_t modelCount, std::vector<LoggedCall>& calls) {
  constexpr bool damaged = false;
  if (!fromBase64(log, bytes_)) return damaged;
  Reader r(bytes_);
  std::int64_t previous = 0;
  while (!r.atEnd()) {
    LoggedCall call;
    std::uint64_t delta = 0;
    std::uint64_t head = 0;
    if (!r.varint(delta) || !r.varint(head)) return damaged;
    call.ts = previous + unzigzag(delta);
    previous = call.ts;
    const std::uint64_t model = head >> kHeadBits;
    const std::uint64_t split = head & 3;
    // Two bits can also hold 3, which names no split.
    if (call.ts == 0 || model >= modelCount || split > kExplicit) return damaged;
    call.model = static_cast<std::uint32_t>(model);
    if ((head & kHasId) != 0 && !r.fixed(call.messageKey)) return damaged;
    TokenUsage& u = call.usage;
    if (!r.count(u.input) || !r.count(u.output) || !r.count(u.cacheRead) || !r.count(u.cacheWrite)) return damaged;
    if (split == kExplicit) {
      if (!r.count(u.cacheWrite5m) || !r.count(u.cacheWrite1h)) return damaged;
    } else {
      (split == kAll5m ? u.cacheWrite5m : u.cacheWrite1h) = u.cacheWrite;
    }
    // Reached only once the whole record has been read, so a damaged record is never appended
    // itself.
    calls.push_back(call);
  }
  return true;
}

}  // namespace tallywise
