#include "model_catalog.h"

#include <array>
#include <optional>
#include <string>

#include "json_lex.h"
#include "usage.h"

namespace tallywise {

namespace {

constexpr double kFallbackWindow = 200'000;
constexpr std::array<double, 4> kWindowSteps = {200'000, 500'000, 1'000'000, 2'000'000};
constexpr double kTokensPerPriceUnit = 1'000'000;

struct CatalogRow {
  const char* match;
  const char* name;
  double contextWindow;
  double input;
  double output;
  double cacheWrite5m;
  double cacheWrite1h;
  double cacheRead;
  std::optional<LongContextRates> longContext = std::nullopt;
};

// Sonnet 4 and 4.5 serve a 1M window (the "[1m]" ids) and bill a whole call whose prompt is
// over 200k tokens at these rates: twice the input price, one and a half times the output
// price, the cache rates at their usual multiples of input.
constexpr LongContextRates kSonnet4LongContext{200'000, 6, 22.5, 7.5, 12, 0.6};

// Rows are tried first to last, so each specific id stands before any shorter id or family
// word it contains (claude-opus-4-1 before claude-opus-4, both before opus).
constexpr CatalogRow kCatalog[] = {
    {"claude-fable-5", "Claude Fable 5", 1'000'000, 10, 50, 12.5, 20, 1},
    {"claude-mythos-5", "Claude Mythos 5", 1'000'000, 10, 50, 12.5, 20, 1},
    {"claude-mythos-preview", "Claude Mythos Preview", 1'000'000, 10, 50, 12.5, 20, 1},
    {"claude-sonnet-5", "Claude Sonnet 5", 1'000'000, 2, 10, 2.5, 4, 0.2},
    {"claude-opus-4-8", "Claude Opus 4.8", 1'000'000, 5, 25, 6.25, 10, 0.5},
    {"claude-opus-4-7", "Claude Opus 4.7", 1'000'000, 5, 25, 6.25, 10, 0.5},
    {"claude-opus-4-6", "Claude Opus 4.6", 1'000'000, 5, 25, 6.25, 10, 0.5},
    {"claude-sonnet-4-6", "Claude Sonnet 4.6", 1'000'000, 3, 15, 3.75, 6, 0.3},
    {"claude-opus-4-5", "Claude Opus 4.5", 200'000, 5, 25, 6.25, 10, 0.5},
    {"claude-sonnet-4-5", "Claude Sonnet 4.5", 200'000, 3, 15, 3.75, 6, 0.3, kSonnet4LongContext},
    {"claude-haiku-4-5", "Claude Haiku 4.5", 200'000, 1, 5, 1.25, 2, 0.1},
    {"claude-opus-4-1", "Claude Opus 4.1", 200'000, 15, 75, 18.75, 30, 1.5},
    {"claude-opus-4", "Claude Opus 4", 200'000, 15, 75, 18.75, 30, 1.5},
    {"claude-sonnet-4", "Claude Sonnet 4", 200'000, 3, 15, 3.75, 6, 0.3, kSonnet4LongContext},
    {"claude-3-7-sonnet", "Claude Sonnet 3.7", 200'000, 3, 15, 3.75, 6, 0.3},
    {"claude-3-5-sonnet", "Claude Sonnet 3.5", 200'000, 3, 15, 3.75, 6, 0.3},
    {"claude-3-5-haiku", "Claude Haiku 3.5", 200'000, 0.8, 4, 1, 1.6, 0.08},
    {"claude-3-opus", "Claude Opus 3", 200'000, 15, 75, 18.75, 30, 1.5},
    {"claude-3-sonnet", "Claude Sonnet 3", 200'000, 3, 15, 0, 0, 0},
    {"claude-3-haiku", "Claude Haiku 3", 200'000, 0.25, 1.25, 0.3, 0.5, 0.03},
    {"claude-2.1", "Claude 2.1", 200'000, 8, 24, 0, 0, 0},
    {"claude-2.0", "Claude 2.0", 100'000, 8, 24, 0, 0, 0},
    {"claude-1.3", "Claude 1.3", 100'000, 8, 24, 0, 0, 0},
    {"claude-1.2", "Claude 1.2", 100'000, 8, 24, 0, 0, 0},
    {"claude-1.1", "Claude 1.1", 100'000, 8, 24, 0, 0, 0},
    {"claude-1.0", "Claude 1.0", 100'000, 8, 24, 0, 0, 0},
    {"claude-instant-1.2", "Claude Instant 1.2", 100'000, 0.8, 2.4, 0, 0, 0},
    {"claude-instant-1.1", "Claude Instant 1.1", 100'000, 0.8, 2.4, 0, 0, 0},
    {"claude-instant-1.0", "Claude Instant 1.0", 100'000, 0.8, 2.4, 0, 0, 0},
    {"fable", "Claude Fable (alias)", 1'000'000, 10, 50, 12.5, 20, 1},
    {"mythos", "Claude Mythos (alias)", 1'000'000, 10, 50, 12.5, 20, 1},
    {"opus", "Claude Opus (alias)", 1'000'000, 5, 25, 6.25, 10, 0.5},
    {"sonnet", "Claude Sonnet (alias)", 1'000'000, 2, 10, 2.5, 4, 0.2},
    {"haiku", "Claude Haiku (alias)", 200'000, 1, 5, 1.25, 2, 0.1},
};

std::string lowerAscii(std::string_view id) {
  std::string lower(id);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The window of the first "[<digits>k]" or "[<digits>m]" in a lower-cased id, or -1.
double windowSuffix(std::string_view id) {
  for (std::size_t open = id.find('['); open != std::string_view::npos;
       open = id.find('[', open + 1)) {
    std::size_t end = open + 1;
    while (end < id.size() && isDigit(id[end])) ++end;
    if (end == open + 1 || end + 1 >= id.size() || id[end + 1] != ']') continue;
    const char unit = id[end];
    if (unit != 'k' && unit != 'm') continue;
    const double digits = json::numberValue(id.data() + open + 1, id.data() + end);
    return digits * (unit == 'k' ? 1'000 : 1'000'000);
  }
  return -1;
}

// Dollars for a usage at a set of five rates (a row's own or its long-context ones).
template <class Rates>
double costAt(const TokenUsage& u, const Rates& r) {
  return (u.input * r.inputPerMTok + u.output * r.outputPerMTok +
          u.cacheWrite5m * r.cacheWrite5mPerMTok + u.cacheWrite1h * r.cacheWrite1hPerMTok +
          u.cacheRead * r.cacheReadPerMTok) /
         kTokensPerPriceUnit;
}

}  // namespace

ModelList builtInCatalog() {
  ModelList list;
  list.reserve(std::size(kCatalog));
  for (const CatalogRow& r : kCatalog) {
    list.push_back({r.match, r.name, r.contextWindow, r.input, r.output, r.cacheWrite5m,
                    r.cacheWrite1h, r.cacheRead, r.longContext});
  }
  return list;
}

ModelPrice fallbackModel() { return {"", "Unknown model", kFallbackWindow, 0, 0, 0, 0, 0}; }

ModelPrice matchModel(std::string_view modelId, const ModelList& models) {
  const std::string id = lowerAscii(modelId);
  ModelPrice row = fallbackModel();
  for (const ModelPrice& candidate : models) {
    if (!candidate.match.empty() && id.find(candidate.match) != std::string::npos) {
      row = candidate;
      break;
    }
  }
  const double window = windowSuffix(id);
  if (window >= 0) row.contextWindow = window;
  return row;
}

double effectiveContextWindow(double contextWindow, double peakContextTokens) {
  if (!(peakContextTokens > contextWindow)) return contextWindow;
  for (double step : kWindowSteps) {
    if (step >= peakContextTokens) return step;
  }
  return peakContextTokens;
}

double usageCost(const TokenUsage& u, const ModelPrice& row) { return costAt(u, row); }

double callCost(const TokenUsage& u, const ModelPrice& row) {
  const std::optional<LongContextRates>& lc = row.longContext;
  return lc && promptTokens(u) > lc->thresholdTokens ? costAt(u, *lc) : costAt(u, row);
}

double tokenTotal(const TokenUsage& u) { return u.input + u.output + u.cacheRead + u.cacheWrite; }

}  // namespace tallywise
