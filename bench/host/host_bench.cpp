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
#include <functional>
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
// replies arrive) until it comes. `onTick`, when given, runs on the main loop every millisecond
// meanwhile, as a window's redraws and input would.
IpcReply run(const CommandTable& table, std::string_view name, const Json& args,
             const std::function<void()>& onTick = {}) {
  std::optional<IpcReply> reply;
  const guint ticker = !onTick ? 0
                               : g_timeout_add(1, +[](gpointer tick) -> gboolean {
                                   (*static_cast<const std::function<void()>*>(tick))();
                                   return G_SOURCE_CONTINUE;
                                 }, const_cast<std::function<void()>*>(&onTick));
  invokeIpc(table, name, toJsonText(args), true, [&](IpcReply done) { reply = std::move(done); });
  while (!reply) g_main_context_iteration(nullptr, TRUE);
  if (ticker != 0) g_source_remove(ticker);
  return std::move(*reply);
}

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

// How long the main loop (the window's redraws and input, in the app) goes unserved while a
// read_from of 200 MB is in flight: the longest gap between ticks meant to come every 1 ms.
void MainLoopStallDuringReadFrom200MB(benchmark::State& state) {
  const Json args{{"path", home().large.string()}, {"offset", 0}};
  const CommandTable commands = table();
  double longestGapMs = 0;
  for (auto _ : state) {
    gint64 last = g_get_monotonic_time();
    const auto tick = [&] {
      const gint64 now = g_get_monotonic_time();
      longestGapMs = std::max(longestGapMs, static_cast<double>(now - last) / 1000.0);
      last = now;
    };
    IpcReply reply = run(commands, "read_from", args, tick);
    tick();  // a command that blocks the loop replies before any tick could come
    benchmark::DoNotOptimize(reply.body.data());
  }
  state.counters["longest_stall_ms"] = longestGapMs;
}
BENCHMARK(MainLoopStallDuringReadFrom200MB)->Unit(benchmark::kMillisecond);

}  // namespace
