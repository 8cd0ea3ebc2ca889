/*
 * Makes a random token as hex text and compares a presented one without stopping at the first
 * mismatch.
 */
#include "token.h"

#include <sys/random.h>

#include <array>
#include <cstdio>
#include <cstdlib>

namespace tallywise {

std::string newToken() {
  std::array<unsigned char, 32> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    // May return fewer bytes than asked, so the next pass asks for the rest.
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      // No randomness, no token worth having: a guessable token would open the commands.
      std::perror("tallywise-devserver: getrandom");
      std::exit(1);
    }
    filled += static_cast<std::size_t>(got);
  }
  std::string hex;
  for (unsigned char byte : bytes) {
    // Two digits and the terminating null: 10 becomes "0a".
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", byte);
    hex += digits;
  }
  return hex;
}

bool sameToken(std::string_view given, std::string_view token) {
  if (given.size() != token.size()) return false;
  unsigned char difference = 0;
  // Any differing bit stays set to the end.
  for (std::size_t i = 0; i < token.size(); ++i) difference |= static_cast<unsigned char>(given[i] ^ token[i]);
  return difference == 0;
}

}  // namespace tallywise
