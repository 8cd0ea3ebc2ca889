// R3: a huge pasted prompt is re-sent with every later turn of the session.
#include <algorithm>

#include "number_text.h"
#include "rule_base.h"
#include "rules.h"

namespace tallywise {

namespace {

constexpr double kCharsPerToken = 4;  // the usual rough size of an English token
// The fourth paste already takes the score to 0.
constexpr int kScorePenaltyPerPaste = 25;

constexpr RuleTexts kTexts{
    "R3",
    "The mega-paste",
    "Pasted text lives in your prompt forever \u2014 it is re-sent with every subsequent turn of "
    "the session. A file read is cached once and referenced cheaply.",
    "Save big content to a file in the project and say \"read <filename>\" instead of pasting. "
    "For logs, paste only the relevant lines.",
    "Pasting a huge blob (a log file, a big source file, a data dump) into the prompt bloats every "
    "turn after it. Save the blob as a file and tell Claude to read it \u2014 file reads get "
    "cached, and Claude can read just the relevant parts.",
};

class MegaPasteRule final : public PerSessionRule {
 public:
  MegaPasteRule() : PerSessionRule(kTexts) {}

  std::optional<int> scoreSession(const SessionSummary& session,
                                  const CoachContext&) const override {
    // Without the floor a fifth paste would give -25. Sessions of any length are scored, so one
    // without pastes gets 100 even if it has hardly any turns.
    return static_cast<int>(
        std::max<std::int64_t>(0, 100 - kScorePenaltyPerPaste * session.megaPasteCount));
  }

 protected:
  // The config is not needed: the count and the total characters come ready in the summary, and no
  // size limit is applied here.
  std::optional<Finding> judge(const SessionSummary& session, const CoachConfig&) const override {
    if (session.megaPasteCount == 0) return std::nullopt;
    // Rounded once, so the text and the finding's waste carry the same whole number: 10,002
    // characters make 2500.5, hence 2,501 tokens. The estimate counts the pasted text a single
    // time, not once for each later turn that re-sends it.
    const double tokens =
        roundHalfUp(static_cast<double>(session.megaPasteTotalChars) / kCharsPerToken);
    return finding(Severity::warn, {session.path},
                   "Session " + sessionLabel(session) + " contains " +
                       std::to_string(session.megaPasteCount) + " pasted blob(s) totalling ~" +
                       groupedWhole(static_cast<double>(session.megaPasteTotalChars)) +
                       " characters (~" + groupedWhole(tokens) + " tokens).",
                   tokens);
  }
};

}  // namespace

// The static makes every call return the same rule, which stays valid for the rest of the run.
const CoachRule& megaPasteRule() {
  static const MegaPasteRule rule;
  return rule;
}

}  // namespace tallywise
