#include "clock_modes.h"

#include <charconv>
#include <cstdint>
#include <vector>

#include "history_mode.h"
#include "live_mode.h"
#include "live_report.h"
#include "record_json.h"

namespace tallywise {

namespace {

bool history(std::int64_t now, const std::string& root, std::string& json, std::string& error) {
  std::vector<SessionSummary> sessions;
  if (!readHistory(root, sessions, error)) return false;
  json = historyJson(sessions, now);
  return true;
}

bool live(std::int64_t now, const std::string& file, std::string& json, std::string& error) {
  LiveSession session;
  if (!readLiveSession(file, now, session, error)) return false;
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
