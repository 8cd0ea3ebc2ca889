/*
 * Builds what the coaching rules have in common. A per-session rule's evaluate passes each session
 * to the subclass's judge, which returns a finding or nothing; judge calls finding to join its own
 * numbers to the rule's fixed texts. sessionLabel gives the short name by which such messages
 * refer to a session.
 */
#include "rule_base.h"

namespace tallywise {

namespace {

constexpr std::size_t kShortIdUnits = 8;

// The longest prefix of UTF-8 text that holds at most `units` UTF-16 code units.
std::string_view utf16Prefix(std::string_view text, std::size_t units) {
  std::size_t bytes = 0;
  std::size_t used = 0;
  while (bytes < text.size()) {
    const auto lead = static_cast<unsigned char>(text[bytes]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::size_t width = length == 4 ? 2 : 1;  // beyond the BMP: a surrogate pair
    // Stops before a character that would overrun the limit or whose bytes run past the end of the
    // text: with 7 of 8 units used, a 4-byte character (width 2) is left out whole.
    if (used + width > units || bytes + length > text.size()) break;
    bytes += length;
    used += width;
  }
  return text.substr(0, bytes);
}

}  // namespace

Finding FixedTextRule::finding(Severity severity, std::vector<std::string> sessionPaths,
                               std::string what, double wastedTokens) const {
  return {std::string(texts_.id),
          std::string(texts_.name),
          severity,
          std::move(sessionPaths),
          std::move(what),
          std::string(texts_.why),
          std::string(texts_.fix),
          wastedTokens};
}

std::vector<Finding> PerSessionRule::evaluate(const CoachContext& context) const {
  std::vector<Finding> findings;
  for (const SessionSummary& session : context.sessions) {
    if (auto found = judge(session, context.config)) findings.push_back(std::move(*found));
  }
  return findings;
}

std::string sessionLabel(const SessionSummary& session) {
  return std::string(utf16Prefix(session.sessionId, kShortIdUnits)) + " (" + session.project + ")";
}

}  // namespace tallywise
