// The operating system's description of an error number, as the transcript commands report it.
#pragma once

#include <string>

namespace tallywise {

// "<the system's message> (os error <n>)", e.g. "No such file or directory (os error 2)". The
// number is errno's on POSIX systems and GetLastError's on Windows. Any thread.
std::string describeOsError(int error);

// The number of the calling thread's last failed system call, as describeOsError takes it:
// errno, or GetLastError on Windows (the C library's read and lseek set it there too).
int lastOsError();

}  // namespace tallywise
