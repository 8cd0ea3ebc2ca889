// RFC 3339 date-times, as release manifests give their publication time.
#pragma once

#include <string_view>

namespace tallywise {

// Whether `text` is an RFC 3339 date-time: "YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)",
// "T" and "Z" in either case, every field in its calendar range (leap years, second 60).
bool isRfc3339DateTime(std::string_view text);

}  // namespace tallywise
