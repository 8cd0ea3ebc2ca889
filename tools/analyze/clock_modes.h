// The modes that judge transcripts at a given moment: NAME --now MS TARGET.
//
//   tallywise-analyze history --now MS ROOT   the coached history of a projects root
//   tallywise-analyze live --now MS FILE      the live signals of one transcript
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tallywise {

[[nodiscard]] bool isClockMode(std::string_view name);

// Runs mode `name` over its arguments (those after the name). True with one JSON object in
// `json`; false with a one-line reason in `error` for a bad argument or an unreadable file.
[[nodiscard]] bool runClockMode(std::string_view name, std::span<char* const> args,
                                std::string& json, std::string& error);

}  // namespace tallywise
