// list_transcripts over 10,000 transcripts and read_from of a 200 MB transcript, through the
// app's command code, JSON reply text included (what the transports send), and how long the
// main loop goes unserved while such a read is in flight.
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

#include "ipc.h"
#include "transcript_commands.h"

namespace {

namespace fs = std::filesystem;
using namespace tallywise;

constexpr int kProjects = 100;
constexpr int kFilesPerProject = 100;
constexpr std::size_t kLargeBytes = 200u * 1024 * 1024;

// A temporary home with the benchmark's transcripts; $HOME points at it for the whole run.
struct Home {
  fs::path dir;
  fs::path large;

  Home() {
    std::string pattern = (fs::temp_directory_path() / "tallywise-bench-XXXXXX").string();
    dir = mkdtemp(pattern.data());
    setenv("HOME", dir.c_str(), 1);
    const fs::path projects = dir / ".claude" / "projects";
    for (int p = 0; p < kProjects; ++p) {
      const fs::path project = projects / ("-home-user-project-" + std::to_string(p));
      fs::create_directories(project);
      for (int f = 0; f < kFilesPerProject; ++f) {
        std::ofstream(project / ("0000" + std::to_string(f) + "-5c03-4b12-d022ee4e51b7.jsonl")) << "{}\n";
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

// The reply text the transports would send for one command, driving the main loop (where
// replies arrive) until it comes.
IpcReply run(const CommandTable& table, std::string_view name, const Json& args) {
  std::optional<IpcReply> reply;
  invokeIpc(table, name, toJsonText(args), true, [&](IpcReply done) { reply = std::move(done); });
  while (!reply) g_main_context_iteration(nullptr, TRUE);
  return std::move(*reply);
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

void ListTranscripts10k(benchmark::State& state) {
  home();
  const CommandTable commands = table();
  for (auto _ : state) {
    IpcReply reply = run(commands, "list_transcripts", Json::object());
    benchmark::DoNotOptimize(reply.body.data());
  }
  state.counters["files"] = kProjects * kFilesPerProject + 1;
}
BENCHMARK(ListTranscripts10k)->Unit(benchmark::kMillisecond);

void ReadFrom200MB(benchmark::State& state) {
  const Json args{{"path", home().large.string()}, {"offset", 0}};
  const CommandTable commands = table();
  for (auto _ : state) {
    IpcReply reply = run(commands, "read_from", args);
    benchmark::DoNotOptimize(reply.body.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(home().large)));
}
BENCHMARK(ReadFrom200MB)->Unit(benchmark::kMillisecond);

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
