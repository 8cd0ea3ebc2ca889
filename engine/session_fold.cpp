#include "session_fold.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "model_catalog.h"
#include "usage.h"

namespace tallywise {

namespace {

// Project and session id, which a subagent's transcript and its session's own transcript share.
struct SessionKey {
  std::string_view project;
  std::string_view sessionId;

  friend bool operator==(const SessionKey&, const SessionKey&) = default;
};

struct SessionKeyHash {
  std::size_t operator()(const SessionKey& k) const {
    const std::hash<std::string_view> hash;
    return hash(k.project) * 31 + hash(k.sessionId);
  }
};

}  // namespace

std::vector<SessionFiles> groupSessions(std::span<const SessionSummary> summaries) {
  std::vector<SessionFiles> sessions;
  // Where each session's own transcript stands in `sessions`; the first of equal keys wins.
  std::unordered_map<SessionKey, std::size_t, SessionKeyHash> owners;
  for (std::size_t i = 0; i < summaries.size(); ++i) {
    const SessionSummary& s = summaries[i];
    if (!s.parentSessionId) owners.try_emplace(SessionKey{s.project, s.sessionId}, sessions.size());
    sessions.push_back({i, {}});
  }
  // Subagent transcripts that found their session leave their own place in the list.
  std::vector<bool> folded(summaries.size(), false);
  for (std::size_t i = 0; i < summaries.size(); ++i) {
    const SessionSummary& s = summaries[i];
    if (!s.parentSessionId) continue;
    const auto owner = owners.find(SessionKey{s.project, *s.parentSessionId});
    if (owner == owners.end()) continue;
    sessions[owner->second].subagents.push_back(i);
    folded[i] = true;
  }
  std::erase_if(sessions, [&](const SessionFiles& session) { return folded[session.own]; });
  return sessions;
}

SessionSummary foldSession(std::span<const SessionSummary> summaries, const SessionFiles& session) {
  SessionSummary s = summaries[session.own];
  for (const std::size_t i : session.subagents) {
    const SessionSummary& subagent = summaries[i];
    s.usage = addUsage(s.usage, subagent.usage);
    s.sidechainTokens += subagent.totalTokens;
    s.estCostUsd += subagent.estCostUsd;
    for (const std::string& model : subagent.callModels) {
      if (std::find(s.callModels.begin(), s.callModels.end(), model) == s.callModels.end()) s.callModels.push_back(model);
    }
  }
  s.totalTokens = tokenTotal(s.usage);
  s.cacheHitRatio = cacheHitRatio(s.usage);
  return s;
}

}  // namespace tallywise
