// Small builders for the records the coaching tests judge.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "live_session.h"

namespace tallywise::test {

constexpr std::int64_t kMinute = 60'000;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr std::int64_t kDay = 24 * kHour;

// A session of project "app" with id `id`, a 200,000-token window and nothing else to notice:
// tests set the fields they are about.
inline SessionSummary summary(const std::string& id, const std::string& project = "app") {
  SessionSummary s;
  s.sessionId = id;
  s.project = project;
  s.path = "/home/me/.claude/projects/" + project + "/" + id + ".jsonl";
  s.contextWindow = 200'000;
  return s;
}

// A turn with the given context tokens and prompt length.
inline Turn turn(double contextTokens, std::int64_t promptLength = 10) {
  Turn t;
  t.contextTokens = contextTokens;
  t.promptLength = promptLength;
  return t;
}

// A live session whose newest event happened at lastActivityTs, with these turns.
inline LiveSession live(std::vector<Turn> turns, std::int64_t lastActivityTs = 0) {
  LiveSession l;
  l.summary = summary("live0001");
  l.path = l.summary.path;
  l.project = l.summary.project;
  l.summary.turnCount = static_cast<std::int64_t>(turns.size());
  l.turns = std::move(turns);
  l.lastActivityTs = lastActivityTs;
  return l;
}

}  // namespace tallywise::test
