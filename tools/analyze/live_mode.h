// `tallywise-analyze live --now MS FILE`: one transcript as the live tracker would publish it,
// and its live signals at a moment.
#pragma once

#include <cstdint>
#include <string>

#include "records.h"

namespace tallywise {

// The file as one LiveSession: project and session id read from its path, subagent by path
// or SDK entrypoint, summary under the built-in catalog with now as its mtimeMs, and
// lastActivityTs the newest event time in the transcript (0 without timestamps).
// False with a one-line reason in `error` when the file cannot be read.
[[nodiscard]] bool readLiveSession(const std::string& path, std::int64_t now, LiveSession& session,
                                   std::string& error);

}  // namespace tallywise
