// tallywise-analyze: the engine's analysis of transcript files, as JSON, for developers.
//
//   tallywise-analyze summary FILE...   one SessionSummary per file, one per line
//   tallywise-analyze turns FILE        the Turn list as one JSON array
//   tallywise-analyze events FILE       the ParsedTranscript
//   tallywise-analyze history --now MS ROOT, live --now MS FILE: see clock_modes.h
//
// Summaries use the built-in catalog and the fixed coaching thresholds. A bad argument or an
// unreadable file: one line on stderr and exit status 2.
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "clock_modes.h"
#include "model_catalog.h"
#include "record_json.h"
#include "session_summary.h"
#include "transcript_file.h"
#include "transcript_parser.h"
#include "turns.h"

namespace tallywise {
namespace {

constexpr int kUsageError = 2;

struct Mode {
  std::string_view name;
  bool manyFiles;
  // Prints the JSON for one file.
  std::string (*run)(const TranscriptFile& file);
};

std::string summary(const TranscriptFile& file) {
  return toJson(summarizeTranscript(file.info, parseTranscript(file.content), builtInCatalog(),
                                    CoachConfig{}));
}

std::string turns(const TranscriptFile& file) {
  return toJson(assembleTurns(parseTranscript(file.content).events));
}

std::string events(const TranscriptFile& file) { return toJson(parseTranscript(file.content)); }

constexpr Mode kModes[] = {
    {"summary", true, summary},
    {"turns", false, turns},
    {"events", false, events},
};

void printLine(const std::string& json) {
  std::fwrite(json.data(), 1, json.size(), stdout);
  std::fputc('\n', stdout);
}

int fail(const std::string& message) {
  std::fprintf(stderr, "tallywise-analyze: %s\n", message.c_str());
  return kUsageError;
}

int run(std::span<char*> args) {
  if (args.empty()) {
    return fail(
        "usage: tallywise-analyze summary FILE... | turns FILE | events FILE | "
        "history --now MS ROOT | live --now MS FILE");
  }
  const std::string_view name = args[0];
  if (isClockMode(name)) {
    std::string json;
    std::string error;
    if (!runClockMode(name, args.subspan(1), json, error)) return fail(error);
    printLine(json);
    return 0;
  }
  const auto files = args.subspan(1);
  for (const Mode& mode : kModes) {
    if (mode.name != name) continue;
    if (files.empty() || (!mode.manyFiles && files.size() > 1)) {
      return fail(std::string(name) + (mode.manyFiles ? " needs FILE..." : " needs one FILE"));
    }
    for (const char* path : files) {
      TranscriptFile file;
      std::string error;
      if (!readTranscriptFile(path, file, error)) return fail(error);
      printLine(mode.run(file));
    }
    return 0;
  }
  return fail("unknown mode: " + std::string(name));
}

}  // namespace
}  // namespace tallywise

int main(int argc, char** argv) {
  return tallywise::run(std::span<char*>(argv + 1, static_cast<std::size_t>(argc - 1)));
}
