#include "clock_modes.h"

#include <charconv>
#include <cstdint>
#include <utility>
#include <vector>

#include "coaching_json.h"
#include "history_report.h"
#include "list_transcripts.h"
#include "live_report.h"
#include "live_session.h"
#include "model_catalog.h"
#include "transcript_analysis.h"
#include "transcript_file.h"

namespace tallywise {

namespace {

// Summarises every transcript the listing of root gives, as the scan does (the listing's size
// and time, not the read's), and coaches the result. Like the scan, the history fails as a
// whole when a listed file cannot be read.
bool history(std::int64_t now, const std::string& root, std::string& json, std::string& error) {
  const std::vector<TranscriptInfo> listing = listTranscripts(root);
  std::vector<SessionSummary> summaries;
  std::vector<Result<SessionSummary>> analysed =
      summarizeListedTranscripts(root, listing, builtInCatalog(), CoachConfig{});
  for (std::size_t i = 0; i < analysed.size(); ++i) {
    if (!analysed[i].ok()) {
      error = listing[i].path + ": " + analysed[i].error();
      return false;
    }
    summaries.push_back(std::move(analysed[i]).value());
  }
  json = toJson(historyReport(std::move(summaries), CoachConfig{}, now));
  return true;
}

// The file as the live tracker would publish it after reading it whole, and its signals.
bool live(std::int64_t now, const std::string& file, std::string& json, std::string& error) {
  Result<TranscriptFile> transcript = readTranscriptFile(file);
  if (!transcript.ok()) {
    error = transcript.error();
    return false;
  }
  const LiveSession session = liveSession(file, transcript.value().info.size, transcript.value().parsed,
                                          builtInCatalog(), CoachConfig{}, now);
  json = toJson(liveReport(session, now));
  return true;
}

struct ClockMode {
  std::string_view name;
  std::string_view target;
  bool (*run)(std::int64_t now, const std::string& target, std::string& json, std::string& error);
};

constexpr ClockMode kClockModes[] = {{"history", "ROOT", history}, {"live", "FILE", live}};

}  // namespace

bool isClockMode(std::string_view name) {
  for (const ClockMode& mode : kClockModes) {
    if (mode.name == name) return true;
  }
  return false;
}

bool runClockMode(std::string_view name, std::span<char* const> args, std::string& json,
                  std::string& error) {
  for (const ClockMode& mode : kClockModes) {
    if (mode.name != name) continue;
    if (args.size() != 3 || std::string_view(args[0]) != "--now") {
      error = std::string(name) + " needs --now MS " + std::string(mode.target);
      return false;
    }
    const std::string_view ms = args[1];
    std::int64_t now = 0;
    const auto [end, failure] = std::from_chars(ms.data(), ms.data() + ms.size(), now);
    if (failure != std::errc() || end != ms.data() + ms.size()) {
      error =
          "--now needs whole milliseconds since the Unix epoch, not \"" + std::string(ms) + "\"";
      return false;
    }
    return mode.run(now, args[2], json, error);
  }
  error = "unknown mode: " + std::string(name);
  return false;
}

}  // namespace tallywise
