// The operating system's description of an error number, as the transcript commands report it.
#pragma once

#include <string>

namespace tallywise {

// "<the C library's message> (os error <n>)", e.g. "No such file or directory (os error 2)".
// Any thread.
std::string describeOsError(int error);

}  // namespace tallywise
