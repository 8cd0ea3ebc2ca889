// The application's identity, fixed when it is built.
#pragma once

#include <string_view>

namespace tallywise {

inline constexpr std::string_view kProductName = "Tallywise";
inline constexpr std::string_view kVersion = TALLYWISE_VERSION;  // from the CMake project
// The bundle identifier: the GApplication id, and the name of the desktop entry, the AppStream
// component and the icon the packages install.
inline constexpr std::string_view kApplicationId = "com.northfen.tallywise";
inline constexpr std::string_view kWindowTitle = "Tallywise — Claude Code Token Coach";

}  // namespace tallywise
