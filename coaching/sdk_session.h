// Sessions started through an SDK rather than by a person: the history leaves them out and the
// live tracker follows them like subagents.
#pragma once

#include "records.h"

namespace tallywise {

// True when the session's entrypoint (a missing one read as "") is an SDK entrypoint; the only
// one is "sdk-py".
[[nodiscard]] bool isSdkSession(const SessionSummary& session);

}  // namespace tallywise
