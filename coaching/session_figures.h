// A session as the history's clock-dependent figures read it (the hygiene score, the week
// totals and the daily series): four numbers, so those figures can be made again at another
// now without the summaries or the rules.
#pragma once

#include <cstdint>
#include <optional>

#include "records.h"

namespace tallywise {

struct SessionFigures {
  std::int64_t endTs = 0;    // ms since the Unix epoch; 0 for a session without turns
  double totalTokens = 0;
  double estCostUsd = 0;
  std::optional<int> score;  // the session's sessionScore

  friend bool operator==(const SessionFigures&, const SessionFigures&) = default;
};

[[nodiscard]] inline SessionFigures sessionFigures(const SessionSummary& session,
                                                   std::optional<int> score) {
  return {session.endTs, session.totalTokens, session.estCostUsd, score};
}

}  // namespace tallywise
