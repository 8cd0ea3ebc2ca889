// The modes that judge transcripts at a given moment: NAME --now MS TARGET.
//
//   tallywise-analyze history --now MS ROOT   the coached history of a projects root
//   tallywise-analyze history --now MS ROOT --csv   its sessions as the Sessions view exports
//                                                   them to CSV
//   tallywise-analyze windows --now MS ROOT   the usage windows, the current one and the week
//   tallywise-analyze live --now MS FILE      the live signals of one transcript
//   tallywise-analyze live-session --now MS FILE   the transcript as the live list carries it
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tallywise {

[[nodiscard]] bool isClockMode(std::string_view name);

// What a mode printed: its JSON object, unless it could not make one, and a one-line reason for
// each thing that went wrong (a bad argument, each file it could not read). `history` reports
// the files that read and names the others; one bad file does not cost the rest.
struct ClockModeOutput {
  std::optional<std::string> json;
  std::vector<std::string> errors;
  bool complete = false;  // `json` is a whole file's text (CSV), printed as it stands
};

// Runs mode `name` over its arguments (those after the name).
[[nodiscard]] ClockModeOutput runClockMode(std::string_view name, std::span<char* const> args);

}  // namespace tallywise
