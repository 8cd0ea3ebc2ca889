// The transcript commands through the app's command code, reply text included (what the
// transports send): list_transcripts over a history of 2,000 transcripts, summarize_transcripts
// of one batch as the page sends it (256 files, 64 MB) and of two batches at once (the page
// keeps two in flight), read_from of a 200 MB transcript, and how long the main loop goes
// unserved while such a read is in flight.
//   cmake --build <build> --target host_bench && <build>/bench/host_bench
#include <benchmark/benchmark.h>
#include <glib.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "corpus.h"
#include "ipc.h"
#include "model_catalog.h"
#include "record_json.h"
#include "transcript_commands.h"

namespace {

namespace fs = std::filesystem;
using namespace tallywise;

// The shape of the page benchmark's generated history: 2,000 transcripts in 40 projects.
constexpr int kProjects = 40;
constexpr int kFilesPerProject = 50;
// The page's largest batch: 256 files, 64 MB.
constexpr std::size_t kBatchFiles = 256;
constexpr std::size_t kBatchFileBytes = 256u * 1024;
constexpr std::size_t kLargeBytes = 200u * 1024 * 1024;

std::string transcriptName(int file) { return "0000" + std::to_string(file) + "-5c03-4b12-d022ee4e51b7.jsonl"; }

// A temporary home with the benchmark's transcripts; $HOME points at it for the whole run.
// The files of two batches hold generated sessions; the others one line each.
struct Home {
  fs::path dir;
  fs::path large;
  // The listing entries of the two batches, as the page sends them.
  Json batches[2] = {Json::array(), Json::array()};

  Home() {
    std::string pattern = (fs::temp_directory_path() / "tallywise-bench-XXXXXX").string();
    dir = mkdtemp(pattern.data());
    setenv("HOME", dir.c_str(), 1);
    const fs::path projects = dir / ".claude" / "projects";
    std::uint32_t variant = 0;
    std::string session;
    for (int p = 0; p < kProjects; ++p) {
      const fs::path project = projects / ("-home-user-project-" + std::to_string(p));
      fs::create_directories(project);
      for (int f = 0; f < kFilesPerProject; ++f, ++variant) {
        session = "{}\n";
        if (variant < 2 * kBatchFiles) {
          session.clear();
          bench::appendSession(session, kBatchFileBytes, variant);
        }
        std::ofstream(project / transcriptName(f), std::ios::binary) << session;
      }
    }
    for (int p = 0; p < kProjects; ++p) {
      for (int f = 0; f < kFilesPerProject; ++f) {
        const fs::path path = projects / ("-home-user-project-" + std::to_string(p)) / transcriptName(f);
        const std::size_t size = fs::file_size(path);
        if (size < kBatchFileBytes / 2) continue;
        Json& batch = batches[batches[0].size() < kBatchFiles ? 0 : 1];
        batch.push_back(Json{{"path", path.string()},
                             {"project", path.parent_path().filename().string()},
                             {"sessionId", path.stem().string()},
                             {"size", size},
                             {"mtimeMs", 0}});
      }
    }
    large = projects / "-home-user-project-0" / "large.jsonl";
    std::ofstream out(large, std::ios::binary);
    const std::string line =
        R"({"type":"assistant","message":{"model":"claude-sonnet-4","usage":{"input_tokens":1200,"output_tokens":340}},)"
        R"("text":"naïve café — “quoted” ✓ \"escaped\""})"
        "\n";
    for (std::size_t written = 0; written < kLargeBytes; written += line.size()) out << line;
  }
  ~Home() { fs::remove_all(dir); }
};

Home& home() {
  static Home instance;
  return instance;
}

std::int64_t bytesOf(const Json& batch) {
  std::int64_t bytes = 0;
  for (const Json& entry : batch) bytes += entry["size"].get<std::int64_t>();
  return bytes;
}

// The reply text the transports would send for one command, driving the main loop (where
// replies arrive) until it comes.
IpcReply run(const CommandTable& table, std::string_view name, const Json& args) {
  std::optional<IpcReply> reply;
  invokeIpc(table, name, toJsonText(args), [&](IpcReply done) { reply = std::move(done); });
  while (!reply) g_main_context_iteration(nullptr, TRUE);
  return std::move(*reply);
}

// summarize_transcripts of `batch` under the built-in catalog, as the page asks for it.
std::string summarizeArgs(const Json& batch) {
  return toJsonText(Json{{"entries", batch}, {"models", Json::parse(toJson(builtInCatalog()))}, {"config", Json::parse(toJson(CoachConfig{}))}});
}

// Ticks on the main loop every millisecond while it lives, as a window's redraws and input
// would, and keeps the longest gap between two ticks: how long the window went unserved.
class Ticker {
 public:
  Ticker() : source_(g_timeout_add(1, &Ticker::tick, this)) {}
  Ticker(const Ticker&) = delete;
  Ticker& operator=(const Ticker&) = delete;
  ~Ticker() { g_source_remove(source_); }

  // Up to now: work that blocks the loop ends before any tick could come.
  double longestGapMs() {
    tick(this);
    return longestGapMs_;
  }

 private:
  static gboolean tick(gpointer data) {
    auto* self = static_cast<Ticker*>(data);
    const gint64 now = g_get_monotonic_time();
    self->longestGapMs_ = std::max(self->longestGapMs_, static_cast<double>(now - self->last_) / 1000.0);
    self->last_ = now;
    return G_SOURCE_CONTINUE;
  }

  guint source_;
  gint64 last_ = g_get_monotonic_time();
  double longestGapMs_ = 0;
};

CommandTable table() {
  CommandTable commands;
  for (Command& command : transcriptCommands()) commands.add(std::move(command));
  return commands;
}

void ListTranscripts2k(benchmark::State& state) {
  home();
  const CommandTable commands = table();
  for (auto _ : state) {
    IpcReply reply = run(commands, "list_transcripts", Json::object());
    benchmark::DoNotOptimize(reply.body.data());
  }
  state.counters["files"] = kProjects * kFilesPerProject + 1;
}
BENCHMARK(ListTranscripts2k)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// `calls` summarize_transcripts calls sent at once, one per batch, until every reply is in.
void summarizeAtOnce(benchmark::State& state, int calls) {
  const CommandTable commands = table();
  std::vector<std::string> args;
  std::int64_t bytes = 0;
  for (int i = 0; i < calls; ++i) {
    args.push_back(summarizeArgs(home().batches[i]));
    bytes += bytesOf(home().batches[i]);
  }
  double firstReplyMs = 0;
  for (auto _ : state) {
    const gint64 sent = g_get_monotonic_time();
    std::vector<IpcReply> replies;
    for (const std::string& body : args) {
      invokeIpc(commands, "summarize_transcripts", body, [&](IpcReply done) {
        if (replies.empty()) firstReplyMs += static_cast<double>(g_get_monotonic_time() - sent) / 1000.0;
        replies.push_back(std::move(done));
      });
    }
    while (replies.size() < args.size()) g_main_context_iteration(nullptr, TRUE);
    for (const IpcReply& reply : replies) {
      if (reply.status != 200) state.SkipWithError(reply.body.c_str());
    }
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  // When the page can start on the first batch's records.
  state.counters["first_reply_ms"] = benchmark::Counter(firstReplyMs, benchmark::Counter::kAvgIterations);
}

void SummarizeOneBatch(benchmark::State& state) { summarizeAtOnce(state, 1); }
BENCHMARK(SummarizeOneBatch)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The page keeps two batches in flight: both together should take no longer than one after
// the other.
void SummarizeTwoBatchesAtOnce(benchmark::State& state) { summarizeAtOnce(state, 2); }
BENCHMARK(SummarizeTwoBatchesAtOnce)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void ReadFrom200MB(benchmark::State& state) {
  const Json args{{"path", home().large.string()}, {"offset", 0}};
  const CommandTable commands = table();
  for (auto _ : state) {
    IpcReply reply = run(commands, "read_from", args);
    benchmark::DoNotOptimize(reply.body.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(home().large)));
}
BENCHMARK(ReadFrom200MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// How long the main loop goes unserved while a read_from of 200 MB is in flight.
void MainLoopStallDuringReadFrom200MB(benchmark::State& state) {
  const Json args{{"path", home().large.string()}, {"offset", 0}};
  const CommandTable commands = table();
  double longestGapMs = 0;
  for (auto _ : state) {
    Ticker ticker;
    IpcReply reply = run(commands, "read_from", args);
    longestGapMs = std::max(longestGapMs, ticker.longestGapMs());
    benchmark::DoNotOptimize(reply.body.data());
  }
  state.counters["longest_stall_ms"] = longestGapMs;
}
BENCHMARK(MainLoopStallDuringReadFrom200MB)->Unit(benchmark::kMillisecond);

// The same with nothing in flight, for as long as such a read takes: the floor that the
// machine's own load sets under the figure above.
constexpr gint64 kIdleMicroseconds = 2 * G_USEC_PER_SEC;

void MainLoopStallIdle(benchmark::State& state) {
  double longestGapMs = 0;
  for (auto _ : state) {
    Ticker ticker;
    const gint64 end = g_get_monotonic_time() + kIdleMicroseconds;
    while (g_get_monotonic_time() < end) g_main_context_iteration(nullptr, TRUE);
    longestGapMs = std::max(longestGapMs, ticker.longestGapMs());
  }
  state.counters["longest_stall_ms"] = longestGapMs;
}
BENCHMARK(MainLoopStallIdle)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
