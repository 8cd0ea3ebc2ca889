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
#include "usage_windows.h"
#include "session_export.h"
#include "transcript_analysis.h"
#include "transcript_file.h"

namespace tallywise {

namespace {

ClockModeOutput failed(std::string error) { return {std::nullopt, {std::move(error)}}; }

// Summarises every transcript the listing of root gives, as the scan does (the listing's size
// and time, not the read's), and coaches the result. Like the scan, a listed file that cannot
// be read is left out and named; the others are still coached.
ClockModeOutput history(std::int64_t now, const std::string& root, bool csv) {
  const std::vector<TranscriptInfo> listing = listTranscripts(root);
  ClockModeOutput output;
  std::vector<SessionSummary> summaries;
  std::vector<Result<SessionSummary>> analysed =
      summarizeListedTranscripts(root, listing, builtInCatalog(), CoachConfig{});
  for (std::size_t i = 0; i < analysed.size(); ++i) {
    if (analysed[i].ok()) {
      summaries.push_back(std::move(analysed[i]).value());
    } else {
      output.errors.push_back(listing[i].path + ": " + analysed[i].error());
    }
  }
  const HistoryReport report = historyReport(std::move(summaries), CoachConfig{}, now);
  output.json = csv ? exportSessions(report.sessions, report.scores, ExportFormat::csv) : toJson(report);
  output.complete = csv;
  return output;
}

// Every call of every transcript under root, from the call logs their summaries keep (as the
// page cuts them), each priced at its own model and counted for its session (a subagent's
// transcript for the session it belongs to), cut into usage windows.
ClockModeOutput windows(std::int64_t now, const std::string& root, bool) {
  const std::vector<TranscriptInfo> listing = listTranscripts(root);
  const ModelList models = builtInCatalog();
  std::vector<Result<SessionSummary>> analysed = summarizeListedTranscripts(root, listing, models, CoachConfig{});
  ClockModeOutput output;
  std::vector<CallSource> sources;
  for (std::size_t i = 0; i < analysed.size(); ++i) {
    if (analysed[i].ok()) {
      sources.push_back(callSource(analysed[i].value()));
    } else {
      output.errors.push_back(listing[i].path + ": " + analysed[i].error());
    }
  }
  const Result<UsageLog> log = usageLog(sources, models);
  if (!log.ok()) return failed(log.error());
  output.json = toJson(usageWindows(log.value(), now));
  return output;
}

// The file as the live tracker holds it after reading it whole.
Result<LiveSession> followedWhole(std::int64_t now, const std::string& file) {
  Result<TranscriptFile> transcript = readTranscriptFile(file);
  if (!transcript.ok()) return Failure{transcript.error()};
  return liveSession(file, transcript.value().info.size, transcript.value().parsed, builtInCatalog(), CoachConfig{}, now);
}

// Its signals.
ClockModeOutput live(std::int64_t now, const std::string& file, bool) {
  const Result<LiveSession> session = followedWhole(now, file);
  if (!session.ok()) return failed(session.error());
  return {toJson(liveReport(session.value(), now)), {}};
}

// The session as the live list carries it to the page.
ClockModeOutput liveListed(std::int64_t now, const std::string& file, bool) {
  const Result<LiveSession> session = followedWhole(now, file);
  if (!session.ok()) return failed(session.error());
  return {toJson(withLastTurnOnly(session.value())), {}};
}

struct ClockMode {
  std::string_view name;
  std::string_view target;
  bool takesCsv;
  ClockModeOutput (*run)(std::int64_t now, const std::string& target, bool csv);
};

constexpr ClockMode kClockModes[] = {
    {"history", "ROOT", true, history},
    {"windows", "ROOT", false, windows},
    {"live", "FILE", false, live},
    {"live-session", "FILE", false, liveListed}};

}  // namespace

bool isClockMode(std::string_view name) {
  for (const ClockMode& mode : kClockModes) {
    if (mode.name == name) return true;
  }
  return false;
}

ClockModeOutput runClockMode(std::string_view name, std::span<char* const> args) {
  for (const ClockMode& mode : kClockModes) {
    if (mode.name != name) continue;
    const bool csv = mode.takesCsv && args.size() == 4 && std::string_view(args[3]) == "--csv";
    if ((args.size() != 3 && !csv) || std::string_view(args[0]) != "--now") {
      return failed(std::string(name) + " needs --now MS " + std::string(mode.target) + (mode.takesCsv ? " [--csv]" : ""));
    }
    const std::string_view ms = args[1];
    std::int64_t now = 0;
    const auto [end, error] = std::from_chars(ms.data(), ms.data() + ms.size(), now);
    if (error != std::errc() || end != ms.data() + ms.size()) {
      return failed("--now needs whole milliseconds since the Unix epoch, not \"" + std::string(ms) + "\"");
    }
    return mode.run(now, args[2], csv);
  }
  return failed("unknown mode: " + std::string(name));
}

}  // namespace tallywise
