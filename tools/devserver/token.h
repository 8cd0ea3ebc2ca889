// The dev server's per-run secret: whoever holds it may run commands and read events.
#pragma once

#include <string>
#include <string_view>

namespace tallywise {

// 32 bytes from the system's random source, as 64 lower-case hex digits. Any thread.
std::string newToken();

// Whether `given` equals `token`, in a time that does not depend on where they differ.
bool sameToken(std::string_view given, std::string_view token);

}  // namespace tallywise
