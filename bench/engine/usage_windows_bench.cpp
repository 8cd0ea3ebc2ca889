// tallywise-bench-usage-windows OUT [SESSIONS=10000] [CALLS=200]: the usage report over a
// generated history of SESSIONS transcripts of CALLS calls each (a tenth of them resumed
// sessions that copy the calls of the one before), natively: over the whole history, as after
// a scan, and over the tail that report keeps, as each later reading of the clock. Prints the
// best of five passes of each, and writes the call sources as the page passes them (JSON) to
// OUT for usage_windows_bench.mjs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "call_log.h"
#include "coaching_json.h"
#include "model_catalog.h"
#include "turns.h"
#include "usage_limits.h"

namespace {

using namespace tallywise;

constexpr std::int64_t kStart = 1'767'225'600'000;  // 2026-01-01
constexpr std::int64_t kMinute = 60'000;

// Sessions start 0 to 90 minutes apart (a year for 10,000) and so overlap; `end` is the last call's time.
std::vector<CallSource> generated(int sessions, int calls, std::int64_t& end) {
  const std::vector<std::string> models = {"claude-opus-4-5-20251101", "claude-sonnet-4-5-20250929", "claude-haiku-4-5-20251001"};
  std::mt19937_64 random(7);
  std::vector<CallSource> sources;
  std::vector<TranscriptEvent> previous;
  std::int64_t start = kStart;
  end = kStart;
  for (int s = 0; s < sessions; ++s) {
    const bool resumed = s % 10 == 9;
    std::vector<TranscriptEvent> events = resumed ? previous : std::vector<TranscriptEvent>{};
    const std::string& model = models[random() % models.size()];
    start += static_cast<std::int64_t>(random() % 90) * kMinute;
    std::int64_t t = start;
    for (int c = 0; c < calls; ++c) {
      t += 2'000 + static_cast<std::int64_t>(random() % 90'000);
      TranscriptEvent e;
      e.kind = EventKind::assistant;
      e.ts = t;
      e.messageId = "msg_" + std::to_string(s) + "_" + std::to_string(c);
      e.model = model;
      const double write = static_cast<double>(random() % 4'000);
      e.usage = {.input = static_cast<double>(random() % 50), .output = static_cast<double>(random() % 2'000),
                 .cacheRead = static_cast<double>(20'000 + random() % 150'000), .cacheWrite = write, .cacheWrite5m = write};
      events.push_back(std::move(e));
    }
    end = std::max(end, t);
    std::vector<std::string> callModels;
    for (const TranscriptEvent& e : events) {
      if (std::find(callModels.begin(), callModels.end(), e.model) == callModels.end()) callModels.push_back(e.model);
    }
    sources.push_back({"/p/session-" + std::to_string(s) + ".jsonl", "session-" + std::to_string(s), "project-" + std::to_string(s % 40), callModels,
                       encodeCallLog(events, callUsage(events), callModels)});
    previous = std::move(events);
  }
  return sources;
}

template <class F>
double bestMs(F&& run) {
  double best = 1e300;
  for (int pass = 0; pass < 5; ++pass) {
    const auto start = std::chrono::steady_clock::now();
    run();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: tallywise-bench-usage-windows OUT [SESSIONS] [CALLS]\n");
    return 2;
  }
  const int sessions = argc > 2 ? std::stoi(argv[2]) : 10'000;
  const int calls = argc > 3 ? std::stoi(argv[3]) : 200;
  std::int64_t t = 0;
  const std::vector<CallSource> sources = generated(sessions, calls, t);
  const ModelList models = builtInCatalog();
  std::size_t logBytes = 0;
  for (const CallSource& source : sources) logBytes += source.callLog.size();
  const std::int64_t now = t + 10 * kMinute;
  Result<UsageReport> whole = Failure{""};
  const double wholeMs = bestMs([&] { whole = usageReport(sources, models, {}, 0, now); });
  const UsageTail& tail = whole.value().tail;
  Result<UsageReport> fromTail = Failure{""};
  const double tailMs = bestMs([&] { fromTail = usageReport(tail.sources, models, {}, tail.since, now + kMinute, false); });
  std::size_t tailBytes = 0;
  for (const CallSource& source : tail.sources) tailBytes += source.callLog.size();
  std::printf("%d sessions, %.1f MB of call logs: the whole history %.1f ms (%zu windows)\n", sessions,
              static_cast<double>(logBytes) / 1e6, wholeMs, whole.value().usage.windows.size());
  std::printf("the tail a report keeps (%.1f MB): %.1f ms\n", static_cast<double>(tailBytes) / 1e6, tailMs);
  std::ofstream(argv[1]) << toJson(sources);
  std::printf("now %lld\n", static_cast<long long>(now));
  return 0;
}
