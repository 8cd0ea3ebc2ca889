#include "os_error.h"

#include <cerrno>
#include <cstring>

namespace tallywise {

std::string describeOsError(int error) {
  char buffer[256];
  // The GNU strerror_r may return a static text instead of filling the buffer; both are valid.
  const char* text = strerror_r(error, buffer, sizeof buffer);
  return std::string(text) + " (os error " + std::to_string(error) + ")";
}

int lastOsError() { return errno; }

}  // namespace tallywise
