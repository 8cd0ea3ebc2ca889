#include "usage_command.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <chrono>
#include <string>

#include "coaching_json.h"
#include "json.h"
#include "record_json.h"
#include "usage_limits.h"

namespace tallywise {
namespace {

// A history's call logs come to about 27 bytes a call: 60 MB for two million.
constexpr std::size_t kMaxSourcesBytes = std::size_t{512} << 20;

Result<std::string> cutHistory(const Json& args) {
  Result<std::vector<CallSource>> sources = readRecordList<CallSource>(toJsonText(args["sources"]));
  if (!sources.ok()) return Failure{"usage_report: argument \"sources\": " + sources.error()};
  Result<ModelList> models = readRecordList<ModelPrice>(toJsonText(args["models"]));
  if (!models.ok()) return Failure{"usage_report: argument \"models\": " + models.error()};
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  Result<UsageReport> report = usageReport(sources.value(), models.value(), {}, 0, now);
  if (!report.ok()) return Failure{"usage_report: " + report.error()};
  return toJson(report.value());
}

}  // namespace

Command usageReportCommand() {
  Command command = jsonTextCommand("usage_report", {{"sources", ArgKind::list}, {"models", ArgKind::list}}, [](const Json& args) {
    Result<std::string> cut = cutHistory(args);
#if defined(__GLIBC__)
    // The cut of a long history holds hundreds of MB for a moment, in a worker's arena, which
    // glibc would otherwise keep.
    malloc_trim(0);
#endif
    return cut;
  });
  command.maxBodyBytes = kMaxSourcesBytes;
  return command;
}

}  // namespace tallywise
