#include "utf8.h"

#include <gtest/gtest.h>

namespace tallywise {
namespace {

struct Case {
  const char* name;
  std::string in;
  std::string out;
};

#define R "\xEF\xBF\xBD"  // U+FFFD

TEST(DecodeUtf8Lossy, ReplacesEachMaximalSubpartOnce) {
  const Case cases[] = {
      {"ascii", "plain {\"a\":1}\n", "plain {\"a\":1}\n"},
      {"bom and CRLF pass unchanged", "\xEF\xBB\xBFx\r\n", "\xEF\xBB\xBFx\r\n"},
      {"multi-byte characters pass unchanged", "\xE2\x82\xAC \xF0\x9F\x98\x80 \xC3\xA9", "\xE2\x82\xAC \xF0\x9F\x98\x80 \xC3\xA9"},
      {"lone continuation", "a\x80z", "a" R "z"},
      {"bytes that never start a sequence", "\xC0\xC1\xF5\xFF", R R R R},
      {"overlong two-byte form", "\xC0\xAF", R R},
      {"overlong three-byte form", "\xE0\x80\xAF", R R R},
      {"surrogate", "\xED\xA0\x80", R R R},
      {"past U+10FFFF", "\xF4\x90\x80\x80", R R R R},
      {"truncated three-byte at the end", "ab\xE2\x82", "ab" R},
      {"truncated four-byte before ASCII", "\xF0\x9F\x98" "a", R "a"},
      // The Unicode Standard's own example of maximal subparts (chapter 3, U+FFFD substitution).
      {"standard example", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64", "a" R R R "b" R "c" R R "d"},
      {"fault after a long ASCII run", std::string(20, 'x') + "\xFE" + std::string(9, 'y'),
       std::string(20, 'x') + R + std::string(9, 'y')},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeUtf8Lossy(c.in), c.out) << c.name;
}

#undef R

}  // namespace
}  // namespace tallywise
