// tallywise-analyze: the engine's analysis of transcript files, as JSON, for developers.
//
//   tallywise-analyze summary FILE...   one SessionSummary per session, one per line: each
//                                       file's, with the subagent transcripts among the files
//                                       folded into their sessions' (session_fold.h)
//   tallywise-analyze turns FILE        the Turn list as one JSON array
//   tallywise-analyze events FILE       the ParsedTranscript
//   tallywise-analyze history --now MS ROOT [--csv], windows --now MS ROOT, live --now MS FILE,
//   live-session --now MS FILE:
//                                       see clock_modes.h
//
// Summaries use the built-in catalog and the fixed coaching thresholds, and are computed as the
// app's native analysis computes them: each file read where it lies, the files over all cores.
// Each bad argument or file it cannot read: one line on stderr, "tallywise-analyze: PATH: REASON"
// for a file; the other files are still printed (`summary`, `history`), and the exit status is 2
// when anything failed.
#include <cstdio>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include "wide_text_windows.h"
#endif

#include "all_cores.h"
#include "clock_modes.h"
#include "model_catalog.h"
#include "out_of_memory.h"
#include "record_json.h"
#include "session_fold.h"
#include "transcript_analysis.h"
#include "transcript_file.h"
#include "turns.h"

namespace tallywise {
namespace {

constexpr int kFailed = 2;

struct Mode {
  std::string_view name;
  // Prints the JSON for one file.
  std::string (*run)(const TranscriptFile& file);
};

std::string turns(const TranscriptFile& file) { return toJson(assembleTurns(file.parsed.events)); }

std::string events(const TranscriptFile& file) { return toJson(file.parsed); }

constexpr Mode kSingleFileModes[] = {
    {"turns", turns},
    {"events", events},
};

void printLine(const std::string& json) {
  std::fwrite(json.data(), 1, json.size(), stdout);
  std::fputc('\n', stdout);
}

void complain(const std::string& message) { std::fprintf(stderr, "tallywise-analyze: %s\n", message.c_str()); }

int fail(const std::string& message) {
  complain(message);
  return kFailed;
}

// One summary line per session of the files that read, in argument order, subagents' files
// folded into their sessions' lines, and one complaint per file that does not; the files are
// analysed together over all cores.
int summaries(std::span<char*> files) {
  const ModelList models = builtInCatalog();
  const std::vector<Result<SessionSummary>> results =
      mapOnAllCores<Result<SessionSummary>>(files.size(), [&](std::size_t i) -> Result<SessionSummary> {
        Result<TranscriptInfo> entry = transcriptEntry(files[i]);
        if (!entry.ok()) return Failure{entry.error()};
        const Result<OpenFile> file = openRegularFile(files[i]);
        Result<SessionSummary> summary = file.ok()
                                             ? summarizeTranscriptFile(file.value(), entry.value(), models, CoachConfig{})
                                             : Failure{file.error()};
        if (!summary.ok()) return Failure{std::string(files[i]) + ": " + summary.error()};
        return summary;
      });
  int status = 0;
  std::vector<SessionSummary> read;
  for (const Result<SessionSummary>& result : results) {
    if (result.ok()) {
      read.push_back(result.value());
    } else {
      status = fail(result.error());
    }
  }
  for (const SessionFiles& session : groupSessions(read)) printLine(toJson(foldSession(read, session)));
  return status;
}

int run(std::span<char*> args) {
  if (args.empty()) {
    return fail(
        "usage: tallywise-analyze summary FILE... | turns FILE | events FILE | "
        "history --now MS ROOT [--csv] | windows --now MS ROOT | live --now MS FILE | live-session --now MS FILE");
  }
  const std::string_view name = args[0];
  if (isClockMode(name)) {
    const ClockModeOutput output = runClockMode(name, args.subspan(1));
    if (output.json && output.complete) std::fwrite(output.json->data(), 1, output.json->size(), stdout);
    if (output.json && !output.complete) printLine(*output.json);
    for (const std::string& error : output.errors) complain(error);
    return output.errors.empty() ? 0 : kFailed;
  }
  const auto files = args.subspan(1);
  if (name == "summary") return files.empty() ? fail("summary needs FILE...") : summaries(files);
  for (const Mode& mode : kSingleFileModes) {
    if (mode.name != name) continue;
    if (files.size() != 1) return fail(std::string(name) + " needs one FILE");
    Result<TranscriptFile> file = readTranscriptFile(files[0]);
    if (!file.ok()) return fail(file.error());
    printLine(mode.run(file.value()));
    return 0;
  }
  return fail("unknown mode: " + std::string(name));
}

}  // namespace
}  // namespace tallywise

int main(int argc, char** argv) {
#ifdef _WIN32
  // Byte for byte what the POSIX build prints: no CRLF translation, and the arguments as UTF-8
  // rather than in the ANSI code page.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  int wideCount = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &wideCount);
  std::vector<std::string> texts;
  for (int i = 0; i < wideCount; ++i) texts.push_back(tallywise::narrowText(wide[i]));
  LocalFree(wide);
  std::vector<char*> utf8;
  for (std::string& text : texts) utf8.push_back(text.data());
  argc = static_cast<int>(utf8.size());
  argv = utf8.data();
#endif
  // A failed allocation is one more failure to report, never an abort.
  try {
    return tallywise::run(std::span<char*>(argv + 1, static_cast<std::size_t>(argc - 1)));
  } catch (const std::bad_alloc&) {
    return tallywise::fail(tallywise::kOutOfMemory);
  }
}
