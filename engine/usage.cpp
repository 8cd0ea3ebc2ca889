#include "usage.h"

namespace tallywise {

TokenUsage emptyUsage() { return {}; }

TokenUsage addUsage(const TokenUsage& a, const TokenUsage& b) {
  return {a.input + b.input,           a.output + b.output,
          a.cacheRead + b.cacheRead,   a.cacheWrite + b.cacheWrite,
          a.cacheWrite5m + b.cacheWrite5m, a.cacheWrite1h + b.cacheWrite1h};
}

double promptTokens(const TokenUsage& u) { return u.input + u.cacheRead + u.cacheWrite; }

double cacheHitRatio(const TokenUsage& u) {
  return u.cacheRead == 0 && u.cacheWrite == 0 ? 1 : u.cacheRead / (u.cacheRead + u.cacheWrite);
}

}  // namespace tallywise
