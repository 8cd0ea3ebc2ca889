// Whole-number rounding and the three number forms the coaching texts use. The forms never
// depend on the process locale: digits, a point and (for grouped) en-US commas are written by
// this code.
#pragma once

#include <string>

namespace tallywise {

// The nearest whole number, an exact half going toward +infinity (12.5 -> 13, -12.5 -> -12).
// Exact for every finite double: no "x + 0.5" rounding error near halves.
[[nodiscard]] double roundHalfUp(double value);

// The value rounded (roundHalfUp) and written in plain decimal digits: 1234, -7.
[[nodiscard]] std::string plainWhole(double value);

// The value rounded (roundHalfUp) and written with en-US digit grouping: 12,345, -1,000.
[[nodiscard]] std::string groupedWhole(double value);

// Exactly one digit after the point, rounded from the double as held: an exact half goes
// toward +infinity (2.25 is held exactly and gives 2.3) while 0.15, held as
// 0.1499999999999999944..., gives 0.1. No grouping.
[[nodiscard]] std::string oneDecimal(double value);

}  // namespace tallywise
