// The application icon, compiled into the executable (icons/128x128.png).
#pragma once

#include <span>

namespace tallywise {

// The PNG bytes of the application icon. Any thread.
std::span<const unsigned char> appIconPng();

}  // namespace tallywise
