// The seven concrete rules; ruleRegistry() lists them in order. Each lives in its own file.
#pragma once

#include "coach_rule.h"

namespace tallywise {

[[nodiscard]] const CoachRule& coldRestartRule();      // R1 "Cache-cold restart"
[[nodiscard]] const CoachRule& marathonRule();         // R2 "Marathon session"
[[nodiscard]] const CoachRule& megaPasteRule();        // R3 "The mega-paste"
[[nodiscard]] const CoachRule& neverCompactsRule();    // R4 "Never compacts"
[[nodiscard]] const CoachRule& coldCacheIdlingRule();  // R5 "Cold-cache idling"
[[nodiscard]] const CoachRule& kitchenSinkRule();      // R6 "Kitchen-sink session"
[[nodiscard]] const CoachRule& noSubagentRule();       // R7 "No subagent use"

// Whether the Marathon rule reports the session: it then counts the session's excess context
// as its waste, and no other rule counts those tokens again.
[[nodiscard]] bool marathonReports(const SessionSummary& session, const CoachConfig& config);

}  // namespace tallywise
