// The Sessions table's rows written out for a spreadsheet (CSV) or a script (JSON): what the
// table shows, with the token kinds and the cost, from the summaries and scores as they are.
#pragma once

#include <span>
#include <string>

#include "history_report.h"
#include "records.h"

namespace tallywise {

enum class ExportFormat { csv, json };

// One row per session, in the order given; `scores[i]` is the score of `sessions[i]` (a
// missing one exports without a grade). CSV: RFC 4180, CRLF line ends, a header row; a text
// cell that a spreadsheet would run as a formula (starting with = + - @) is prefixed with '.
// JSON: an array of objects. Times are ISO 8601 in UTC, empty (null) without one.
[[nodiscard]] std::string exportSessions(std::span<const SessionSummary> sessions, std::span<const SessionScore> scores,
                                         ExportFormat format);

}  // namespace tallywise
