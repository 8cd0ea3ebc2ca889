// The usage windows: every call of every transcript on one timeline, cut into 5-hour windows
// (each starting at its first call's whole UTC hour), with the current window's burn rate and
// projection, and the last 7 × 24 hours by model family.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records.h"
#include "result.h"

namespace tallywise {

inline constexpr std::int64_t kUsageWindowMs = 5 * 3'600'000;
inline constexpr std::int64_t kBurnSpanMs = 30 * 60'000;
inline constexpr std::int64_t kWeekMs = 7 * 24 * 3'600'000LL;

// Where a transcript's calls come from: the session they count for (a subagent's transcript:
// the session it belongs to), its project, and the summary's models and call log.
struct CallSource {
  std::string path;  // the transcript's
  std::string sessionId;
  std::string project;
  std::vector<std::string> callModels;
  std::string callLog;

  friend bool operator==(const CallSource&, const CallSource&) = default;
};

// The source of a summary's calls.
[[nodiscard]] CallSource callSource(const SessionSummary& summary);

// One model call as the windows count it.
struct UsageCall {
  std::int64_t ts = 0;            // ms since the Unix epoch; 0 or less: no usable time, left out
  std::uint64_t messageKey = 0;   // messageKey of its message id; 0: never merged with another
  std::uint32_t model = 0;        // index into UsageLog::models
  std::uint32_t session = 0;      // index into UsageLog::sessions
  std::uint32_t source = 0;       // index into the sources the log was made from
  TokenUsage usage;
  double costUsd = 0;  // priced at its own model

  friend bool operator==(const UsageCall&, const UsageCall&) = default;
};

// Every call of a history, with the models and sessions they name.
struct UsageLog {
  std::vector<std::string> models;
  std::vector<std::pair<std::string, std::string>> sessions;  // session id, project
  std::vector<UsageCall> calls;
};

// The calls of the sources' logs at or after `since` (ms since the Unix epoch), each priced at
// its own model's row in `models`; fails on a damaged log, naming its session.
[[nodiscard]] Result<UsageLog> usageLog(const std::vector<CallSource>& sources, const ModelList& models,
                                        std::int64_t since = 0);

struct SessionTokens {
  std::string sessionId;
  std::string project;
  double tokens = 0;

  friend bool operator==(const SessionTokens&, const SessionTokens&) = default;
};

struct UsageWindow {
  std::int64_t startMs = 0;
  std::int64_t endMs = 0;
  std::int64_t firstCallMs = 0;
  std::int64_t lastCallMs = 0;
  std::int64_t calls = 0;
  TokenUsage usage;
  double totalTokens = 0;  // input + output + cache read + cache write
  double costUsd = 0;
  std::vector<std::string> models;          // in order of first use
  std::vector<SessionTokens> topSessions;  // the 3 that used most, most first

  friend bool operator==(const UsageWindow&, const UsageWindow&) = default;
};

struct CurrentWindow {
  std::int64_t startMs = 0;
  std::int64_t endMs = 0;
  double totalTokens = 0;
  double costUsd = 0;
  double burnTokensPerMinute = 0;  // over the calls of the last 30 minutes
  double burnCostPerHour = 0;
  double projectedTokens = 0;  // at the window's end, at the burn rate
  double projectedCostUsd = 0;
  std::int64_t msLeft = 0;

  friend bool operator==(const CurrentWindow&, const CurrentWindow&) = default;
};

struct FamilyUsage {
  double totalTokens = 0;
  double costUsd = 0;

  friend bool operator==(const FamilyUsage&, const FamilyUsage&) = default;
};

struct WeekUsage {
  double totalTokens = 0;
  double costUsd = 0;
  std::map<std::string, FamilyUsage> byFamily;  // "opus", "sonnet", "haiku", "other"

  friend bool operator==(const WeekUsage&, const WeekUsage&) = default;
};

struct UsageWindows {
  std::vector<UsageWindow> windows;  // oldest first
  std::optional<CurrentWindow> current;
  WeekUsage week;

  friend bool operator==(const UsageWindows&, const UsageWindows&) = default;
};

// "opus", "sonnet" or "haiku" when the model id names one, else "other".
[[nodiscard]] std::string_view modelFamily(std::string_view model);

// The indices of the calls with a usable time, each message counted once: of the copies of one
// message (a resumed session copies earlier calls into its new file) the one with the most
// output stays, the later on ties. Sorted by time, ties in the order given.
[[nodiscard]] std::vector<std::uint32_t> countedCalls(const std::vector<UsageCall>& calls);

// The windows of the log's calls `counted` (as countedCalls gives them) at `now` (ms since the
// Unix epoch). The current window is the last one while now is before its end. Burn and week
// take the calls with now − span < ts ≤ now.
[[nodiscard]] UsageWindows usageWindows(const UsageLog& log, const std::vector<std::uint32_t>& counted, std::int64_t now);

// The same, counting the log's calls first.
[[nodiscard]] UsageWindows usageWindows(const UsageLog& log, std::int64_t now);

// What the clock's figures read of a history from now on: its counted calls from `since`, the
// start of the first window that ends after now − a week (the end of the last window when none
// does), as one source per transcript. Windows cut from `since` are the history's own, since a
// window starts with the first call at or after the one before ends; so usageLog(sources, ...,
// since) gives the history's last windows, current window and week at now and at any later
// time, while no call is added.
struct UsageTail {
  std::int64_t since = 0;
  std::vector<CallSource> sources;

  friend bool operator==(const UsageTail&, const UsageTail&) = default;
};

[[nodiscard]] UsageTail usageTail(const UsageLog& log, const std::vector<CallSource>& sources,
                                  const std::vector<std::uint32_t>& counted, const UsageWindows& windows, std::int64_t now);

}  // namespace tallywise
