// The application's identity, fixed when it is built.
#pragma once

#include <string_view>

namespace tallywise {

inline constexpr std::string_view kProductName = "Tallywise";
inline constexpr std::string_view kVersion = TALLYWISE_VERSION;  // from the CMake project
inline constexpr std::string_view kWindowTitle = "Tallywise — Claude Code Token Coach";

}  // namespace tallywise
