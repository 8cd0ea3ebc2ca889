// The operating system's description of an error number, as the transcript commands report it.
#pragma once

#include <string>

namespace tallywise {

// "<the C library's message> (os error <n>)", e.g. "No such file or directory (os error 2)".
// Any thread.
std::string describeOsError(int error);

// The failure text of work that ran out of memory: a failed allocation costs that work (one
// command, one file), never the process.
inline constexpr char kOutOfMemory[] = "not enough memory";

}  // namespace tallywise
