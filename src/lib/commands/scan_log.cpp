#include "scan_log.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace tallywise {
namespace {

void logScanLine(const std::string& line) {
  const char* wanted = std::getenv("TALLYWISE_LOG");
  if (wanted == nullptr || std::string_view(wanted).find("scan") == std::string_view::npos) return;
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

}  // namespace

std::string scanLogLine(const ScanMeasure& measure) {
  char line[160];
  std::snprintf(line, sizeof line, "scan: %llu files, %.1f MB, %llu from cache, %llu ms",
                static_cast<unsigned long long>(measure.files), static_cast<double>(measure.bytes) / 1e6,
                static_cast<unsigned long long>(measure.hits), static_cast<unsigned long long>(measure.ms));
  return line;
}

Command scanLogCommand() {
  return syncCommand("log_scan",
                     {{"files", ArgKind::byteOffset}, {"bytes", ArgKind::byteOffset}, {"hits", ArgKind::byteOffset},
                      {"ms", ArgKind::byteOffset}},
                     [](const Json& args) -> CommandResult {
                       logScanLine(scanLogLine({args["files"].get<std::uint64_t>(), args["bytes"].get<std::uint64_t>(),
                                                args["hits"].get<std::uint64_t>(), args["ms"].get<std::uint64_t>()}));
                       return Json(nullptr);
                     });
}

Command scanStoredLogCommand() {
  return syncCommand("log_scan_stored", {{"ms", ArgKind::byteOffset}}, [](const Json& args) -> CommandResult {
    logScanLine("scan stored: " + std::to_string(args["ms"].get<std::uint64_t>()) + " ms");
    return Json(nullptr);
  });
}

}  // namespace tallywise
