// The scanners of whole string blocks beyond the portable one, for the tests that hold each to
// the grammar; everything else reaches them through fastestBlockRunScanner.
#pragma once

#include "json_lex.h"

// x86-64 ELF only: mingw-w64's GCC does not align the stack for spilled 32-byte registers
// (GCC bug 54412), so the Windows build keeps the 16-byte lanes.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#define TALLYWISE_AVX2_STRINGS 1
#else
#define TALLYWISE_AVX2_STRINGS 0
#endif

namespace tallywise::json {

#if TALLYWISE_AVX2_STRINGS
[[nodiscard]] bool hasAvx2();

// scanBlockRun in 32-byte lanes; only where hasAvx2().
BlockRun scanBlockRunAvx2(const char* p, const char* end, std::uint64_t& carry, bool& escaped);
#endif

}  // namespace tallywise::json
