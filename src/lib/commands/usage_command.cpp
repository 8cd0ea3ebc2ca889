#include "usage_command.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <chrono>
#include <concepts>
#include <string>

#include "coaching_json.h"
#include "record_json.h"
#include "usage_limits.h"

namespace tallywise {
namespace {

// A history's call logs come to about 27 bytes a call: 60 MB for two million.
constexpr std::size_t kMaxSourcesBytes = std::size_t{512} << 20;

// The request: {"sources": [CallSource...], "models": [ModelPrice...]}.
struct CutRequest {
  std::vector<CallSource> sources;
  ModelList models;
};

template <class R, class Visit>
  requires std::same_as<std::remove_const_t<R>, CutRequest>
void visitMembers(R& r, Visit&& visit) {
  visit("sources", r.sources);
  visit("models", r.models);
}

Result<std::string> cutHistory(const std::string& body) {
  Result<CutRequest> request = readRecord<CutRequest>(body);
  if (!request.ok()) return Failure{"usage_report: " + request.error()};
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  Result<UsageReport> report = usageReport(request.value().sources, request.value().models, {}, 0, now);
  if (!report.ok()) return Failure{"usage_report: " + report.error()};
  return toJson(report.value());
}

}  // namespace

Command usageReportCommand() {
  // Read on the worker by the engine's reader: parsing tens of MB into the host's JSON values on
  // the main thread took half a second, and writing them out again for that reader as long.
  Command command = jsonTextCommand("usage_report", {}, [](const Json& body) {
    Result<std::string> cut = cutHistory(body.get_ref<const std::string&>());
#if defined(__GLIBC__)
    // The cut of a long history holds hundreds of MB for a moment, in a worker's arena, which
    // glibc would otherwise keep.
    malloc_trim(0);
#endif
    return cut;
  });
  command.maxBodyBytes = kMaxSourcesBytes;
  command.readsBodyText = true;
  return command;
}

}  // namespace tallywise
