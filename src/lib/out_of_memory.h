// What a failed allocation becomes: the failure of the work it happened in (one command, one
// file), never the end of the process.
#pragma once

namespace tallywise {

// The failure text of work that ran out of memory.
inline constexpr char kOutOfMemory[] = "not enough memory";

}  // namespace tallywise
