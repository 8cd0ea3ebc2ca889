// One piece of advice from a coaching rule.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tallywise {

enum class Severity { high, warn, info };

// "high", "warn" or "info": the text the page turns into the class "sev-<text>".
[[nodiscard]] std::string_view severityName(Severity severity);

struct Finding {
  std::string ruleId;  // "R1" to "R7"
  std::string ruleName;
  Severity severity = Severity::info;
  // The sessions the finding is about; empty for the findings about the whole history.
  std::vector<std::string> sessionPaths;
  std::string what;         // the observation, numbers filled in
  std::string why;          // fixed per rule
  std::string fix;          // fixed per rule
  double wastedTokens = 0;  // estimated tokens wasted: a non-negative whole number

  friend bool operator==(const Finding&, const Finding&) = default;
};

}  // namespace tallywise
